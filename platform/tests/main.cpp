// Runs the session tests. GTK is started when there is a display; tests that
// need one skip themselves otherwise (tests/session/run.sh always gives one).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
