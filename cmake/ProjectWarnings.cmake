# Warnings for the product's own code. JUCE's own warnings are not ours to fix, so this is linked
# privately by our targets only.
add_library(unspiller_warnings INTERFACE)
target_compile_options(unspiller_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra>)
