# the deliverables table and the plug-in targets
