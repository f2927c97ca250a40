// Editors opened as validators open them: in a fresh host process that has installed no X error
// handler yet, on an X server of their own that has no window manager and on which nobody has yet
// asked for the window-manager atoms. A plug-in that makes a top-level window there fails at the
// first property JUCE sets with one of those missing atoms, and Xlib's default handler ends the
// host. The host side is a separate program (unspiller_editor_probe) that loads the plug-in
// through its format's own entry points; this test gives it a new server per run and reads what
// it reports.

#include "PrivateXServer.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct BuiltEditorPlugin
{
    const char* testName; // the format and the configuration
    const char* format;   // "VST3" or "VST2"
    const char* binary;   // the shared object a host loads
};

void PrintTo(const BuiltEditorPlugin& plugin, std::ostream* os)
{
    *os << plugin.testName;
}

// Written by the build: every VST3 and VST 2.4 plug-in it made.
const BuiltEditorPlugin builtEditorPlugins[] = {
#include "BareXServerPlugins.inc"
};

// The probe's "key=value" lines; a key reported more than once keeps its last value.
std::map<std::string, std::string> Reported(const std::string& output)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

class EditorOnABareXServer : public testing::TestWithParam<BuiltEditorPlugin>
{
protected:
    // Starts a new server and runs the probe on it with the given options.
    ProgramRun Probe(const std::vector<std::string>& options)
    {
        PrivateXServer server(UNSPILLER_XVFB);
        if (! server.IsRunning())
        {
            ADD_FAILURE() << server.Error();
            return {};
        }
        std::vector<std::string> arguments { UNSPILLER_EDITOR_PROBE, GetParam().format, GetParam().binary };
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunProgram(arguments, { "DISPLAY=" + server.DisplayName() }, 120);
    }

    // The host process lived through it all and tore everything down.
    static void ExpectSurvived(const ProgramRun& run)
    {
        ASSERT_TRUE(run.started) << "the probe could not be started";
        EXPECT_FALSE(run.timedOut) << run.output;
        EXPECT_TRUE(run.exited) << "ended by signal " << run.signal << ":\n" << run.output;
        EXPECT_EQ(run.exitCode, 0) << "(Xlib's default error handler exits with 1)\n" << run.output;
        EXPECT_EQ(run.output.find("X Error"), std::string::npos) << run.output;
        EXPECT_EQ(Reported(run.output)["finished"], "1") << run.output;
    }
};

// The way pluginval's editor test begins: the editor is created (and destroyed again) before the
// host has a window of its own.
TEST_P(EditorOnABareXServer, CreatingAndDestroyingTheEditorLeavesTheHostAliveAndOpensNoWindow)
{
    const auto run = Probe({});
    ExpectSurvived(run);
    auto reported = Reported(run.output);
    EXPECT_EQ(reported["created"], "1") << run.output;
    EXPECT_EQ(reported["windows.created"], "0") << run.output;
    EXPECT_EQ(reported["windows.destroyed"], "0") << run.output;
}

// On a display where the window-manager atoms exist, as on any desktop, a hidden window would not
// end the host; it must not exist either. Shown in the host's window, the editor lives inside it.
TEST_P(EditorOnABareXServer, ShownInTheHostsWindowItOpensNoTopLevelWindowOfItsOwn)
{
    const auto run = Probe({ "--wm-atoms", "--show" });
    ExpectSurvived(run);
    auto reported = Reported(run.output);
    EXPECT_EQ(reported["created"], "1") << run.output;
    EXPECT_EQ(reported["windows.created"], "0") << run.output;
    EXPECT_EQ(reported["shown"], "1") << run.output;
    EXPECT_EQ(reported["children.shown"], "1") << "the editor's window inside the host's\n" << run.output;
    EXPECT_EQ(reported["windows.shown"], "0") << run.output;
    EXPECT_EQ(reported["windows.destroyed"], "0") << run.output;
}

INSTANTIATE_TEST_SUITE_P(Built, EditorOnABareXServer, testing::ValuesIn(builtEditorPlugins),
                         [](const testing::TestParamInfo<BuiltEditorPlugin>& info) { return std::string(info.param.testName); });

} // namespace
