#include "PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

PrivateXServer::PrivateXServer(const std::string& xvfbPath)
{
    // Xvfb writes the display number to the descriptor once it accepts connections. Only the
    // write end reaches it; its own output is of no interest.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        error = "no pipe";
        return;
    }
    fcntl(report[1], F_SETFD, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> arguments { xvfbPath, "-displayfd", std::to_string(report[1]), "-screen", "0", "1600x1000x24", "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0)
    {
        pid = 0;
        close(report[0]);
        error = "cannot start " + xvfbPath + ": " + std::strerror(spawned);
        return;
    }

    // The number ends with a newline; a server that fails to start closes the pipe instead.
    std::string number;
    for (;;)
    {
        pollfd readable { report[0], POLLIN, 0 };
        const int ready = poll(&readable, 1, 30000);
        if (ready < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (ready <= 0 || read(report[0], &c, 1) != 1)
            break;
        if (c == '\n')
        {
            displayName = ":" + number;
            break;
        }
        number += c;
    }
    close(report[0]);
    if (displayName.empty())
        error = xvfbPath + " reported no display number within 30 s";
}

PrivateXServer::~PrivateXServer()
{
    if (pid == 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}
