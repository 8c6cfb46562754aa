// The dock's side of the tooltip and health a docklet publishes, through a
// fake docklet that uses them (tests/host/fake_docklet.cpp).
#include <string>

#include "tests/support/dock_runner.h"

using testsupport::DockRun;

namespace {

class DockWithFakeDocklet : public testsupport::DockProgramTest {};

TEST_F(DockWithFakeDocklet, TheIconShowsTheDockletsToolTipAndTheScriptPrintsItsHealth) {
    DockRun run = RunDock("--new --trace --docklet '" FAKE_DOCKLET "'",
                          "print tooltip\nprint health\nclick\nwait-idle\nprint tooltip\nprint health\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text() << run.errors;
    EXPECT_EQ(run.MissingInOrder({
                  "DockletSetToolTip \"Cat and Bird\\nupdated 10:42 \xE2\x80\x94 12 strips\"",
                  "tooltip: Cat and Bird\\nupdated 10:42 \xE2\x80\x94 12 strips",
                  "health: 0 title=Cat and Bird result=ok status=200 items=12",
                  "health: ",
                  "health: 1 title=Quillby result=failed status=503 message=Try again later",
                  "click: TRUE",
                  // The click clears the tooltip with a null text and the
                  // health with an empty one, from a worker.
                  "DockletSetToolTip \"\"",
                  "wait-idle: idle",
                  "tooltip: ",
                  "quit-nosave: done",
              }),
              "")
        << run.Text();
    EXPECT_EQ(run.StartingWith("health: ").size(), 3u)
        << "the closing line break starts no line, and no health prints nothing\n"
        << run.Text();
}

}  // namespace
