#pragma once

#include <string>

#include <sys/types.h>

// An X server of the test's own: a fresh Xvfb that no other program has talked to, with no window
// manager, so that nothing has asked for the window-manager atoms yet. Xvfb picks a free display
// number itself and reports it through a pipe (-displayfd), so several tests can each start one at
// the same time. Stopped with the object.
class PrivateXServer
{
public:
    explicit PrivateXServer(const std::string& xvfbPath);
    ~PrivateXServer();

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // True once the server accepts clients.
    bool IsRunning() const noexcept { return ! displayName.empty(); }
    // The value for DISPLAY, e.g. ":3".
    const std::string& DisplayName() const noexcept { return displayName; }
    const std::string& Error() const noexcept { return error; }

private:
    pid_t pid = 0;
    std::string displayName;
    std::string error;
};
