#pragma once

#include <string>
#include <vector>

// How a program run by RunProgram ended, and everything it wrote to its standard output and error.
struct ProgramRun
{
    bool started = false;
    bool exited = false;  // ended by returning from main or calling exit, not by a signal
    int exitCode = -1;
    int signal = 0;       // the signal that ended it, if one did
    bool timedOut = false;
    std::string output;
};

// Runs a program (arguments[0] is its path) with the environment of this process, each
// "NAME=value" of `environment` replacing or adding one variable; waits for it to end, at most
// timeoutSeconds, after which it is killed.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      int timeoutSeconds);
