/*
 * Runs a child program with posix_spawn, gathers its standard output and error through one pipe
 * until every writer closes it or a deadline passes, then reaps the child and reports how it
 * ended. MergedEnvironment and PointersTo build the null-terminated argv and envp arrays, whose
 * strings must stay alive until the spawn returns.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace
{
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> merged;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        // The name keeps its '=', e.g. "HOME=" for "HOME=/root", so a change to "HOMEDIR" does not
        // replace HOME; an entry without '=' gives an empty name, which every change matches.
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || change.compare(0, name.size(), name) == 0;
        if (! replaced)
            merged.push_back(entry);
    }
    // Changes follow the kept entries in their given order, so one naming a new variable simply
    // adds it.
    merged.insert(merged.end(), changes.begin(), changes.end());
    return merged;
}

// The pointers point into the strings' own buffers and are valid only while those strings are
// alive and unresized.
std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      int timeoutSeconds)
{
    ProgramRun run;
    int output[2];
    // With no arguments or no pipe, no process is started and started stays false.
    if (arguments.empty() || pipe2(output, O_CLOEXEC) != 0)
        return run;

    // The program writes both streams into the pipe; the copies of the pipe's ends that it
    // inherits are closed on exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams share one pipe, so output holds them interleaved in the order they were
    // written.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);

    auto argumentCopies = arguments;
    auto environmentCopies = MergedEnvironment(environment);
    const auto argv = PointersTo(argumentCopies);
    const auto envp = PointersTo(environmentCopies);

    pid_t pid = 0;
    run.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never return 0 and only the deadline
    // would end the loop.
    close(output[1]);
    if (! run.started)
    {
        close(output[0]);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            run.timedOut = true;
            // The loop stops without reading what is still in the pipe; waitpid below still reaps
            // the killed child.
            kill(pid, SIGKILL);
            break;
        }
        pollfd readable { output[0], POLLIN, 0 };
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue; // interrupted, or the time is up (checked above)
        char buffer[4096];
        // A failed read, such as one interrupted by a signal, returns -1 and the loop simply tries
        // again.
        const auto got = read(output[0], buffer, sizeof(buffer));
        if (got > 0)
            run.output.append(buffer, static_cast<size_t>(got));
        else if (got == 0)
            break; // every writer has gone
    }
    close(output[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child killed at the deadline ends with exited false, exitCode -1 and signal SIGKILL.
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}
