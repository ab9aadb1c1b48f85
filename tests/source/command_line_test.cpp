/*
 * Feeds argument lists to parse_command_line and compares both of its results, the returned
 * settings and the text echoed to the console, with a table of expected pairs. A row starts from
 * default startup_settings and changes just the members its switches should touch, so a switch
 * that alters another compared member fails the row. Two tests outside the table compare the usage
 * text character by character and check that pinning a thread really narrows its CPU set.
 */
#include "header/command_line.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <sstream>
#include <thread>

namespace {

// One row of the table. Its name also becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct parse_case {
  const char* name;
  std::vector<std::string> arguments;  // after the program's name
  // The whole console text, compared exactly. The number after "Arg" is the argument's position
  // with the program's name at 0; a value taken by its switch is not echoed and leaves a gap in
  // the numbers.
  std::string echo;
  startup_settings expected;
};

// Builds the expected settings from the defaults, so that a row follows a changed default without
// an edit. The parameter is a plain function pointer: a lambda passed here must capture nothing.
startup_settings with(void (*change)(startup_settings&)) {
  startup_settings settings;
  change(settings);
  return settings;
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// parse_case. Without it a failure would show the row as raw bytes.
void PrintTo(const parse_case& c, std::ostream* out) { *out << c.name; }

// Compares member by member. A member added to startup_settings must be added here too, or a wrong
// value in it goes unnoticed by the table.
bool operator==(const startup_settings& a, const startup_settings& b) {
  return a.show_splash == b.show_splash && a.hide_taskbar == b.hide_taskbar &&
         a.disable_composition == b.disable_composition && a.start_hidden == b.start_hidden &&
         a.check_single_instance == b.check_single_instance &&
         a.report_second_instance == b.report_second_instance && a.subnet == b.subnet &&
         a.show_help == b.show_help && a.tolerated_exceptions == b.tolerated_exceptions &&
         a.affinity_core == b.affinity_core && a.use_camera_library == b.use_camera_library &&
         a.free_run_master == b.free_run_master && a.computer_name == b.computer_name &&
         a.helper_port == b.helper_port;
}

class command_line : public ::testing::TestWithParam<parse_case> {};

}  // namespace

TEST_P(command_line, reads_switches_and_echoes_the_other_arguments) {
  const parse_case& c = GetParam();
  // The program's name takes index 0, so the first argument of a row is echoed as "Arg 1".
  std::vector<std::string> arguments{"varelo_drevan_x64"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  std::ostringstream console;
  const startup_settings settings = parse_command_line(arguments, console);
  EXPECT_EQ(console.str(), c.echo);
  // A mismatch prints just "false" here, without the member that differs; the row's name in the
  // test's name tells which switches to look at.
  EXPECT_TRUE(settings == c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, command_line,
    ::testing::Values(parse_case{"none", {}, "", startup_settings{}},
                      parse_case{"value_consumed_without_echo",
                                 {"-max_exception", "3", "-no_splash"},
                                 "Arg 1 =  -max_exception\nArg 3 =  -no_splash\n",
                                 with([](startup_settings& s) {
                                   // "3" is argument 2 and is consumed as the count, so the echo
                                   // goes from 1 to 3 and the switch after it is still read.
                                   s.tolerated_exceptions = 3;
                                   s.show_splash = false;
                                 })},
                      parse_case{"negative_count_ignored",
                                 {"-max_exception", "-1"},
                                 "Arg 1 =  -max_exception\n",
                                 startup_settings{}},
                      parse_case{"non_numeric_count_ignored",
                                 {"-max_exception", "3x"},
                                 "Arg 1 =  -max_exception\n",
                                 startup_settings{}},
                      parse_case{"value_switch_last_does_nothing",
                                 {"-no_gui", "-thread_affinity"},
                                 "Arg 1 =  -no_gui\nArg 2 =  -thread_affinity\n",
                                 with([](startup_settings& s) { s.start_hidden = true; })},
                      parse_case{"affinity_wraps_at_32_cores",
                                 {"-thread_affinity", "33"},
                                 "Arg 1 =  -thread_affinity\n",
                                 with([](startup_settings& s) { s.affinity_core = 1; })},
                      parse_case{"subnet_most_significant_first",
                                 {"-subnet", "192.168.1.0"},
                                 "Arg 1 =  -subnet\n",
                                 with([](startup_settings& s) { s.subnet = 0xC0A80100u; })},
                      parse_case{"subnet_without_dots",
                                 {"-subnet", "42"},
                                 "Arg 1 =  -subnet\n",
                                 with([](startup_settings& s) { s.subnet = 42; })},
                      parse_case{
                          "every_flag",
                          {"-keep_taskbar", "-keep_aero", "-si_no_check", "-si_silent",
                           "-no_camera_library"},
                          "Arg 1 =  -keep_taskbar\nArg 2 =  -keep_aero\nArg 3 =  -si_no_check\n"
                          "Arg 4 =  -si_silent\nArg 5 =  -no_camera_library\n",
                          with([](startup_settings& s) {
                            // The two "keep" switches clear the member for the action they
                            // prevent; the two "si" switches clear the check and the message
                            // separately.
                            s.hide_taskbar = false;
                            s.disable_composition = false;
                            s.check_single_instance = false;
                            s.report_second_instance = false;
                            s.use_camera_library = false;
                          })},
                      parse_case{"free_run_master",
                                 {"-freerun_master"},
                                 "Arg 1 =  -freerun_master\n",
                                 with([](startup_settings& s) { s.free_run_master = true; })},
                      parse_case{"computer_name",
                                 {"-computer_name", "Stage-Left_2.a"},
                                 "Arg 1 =  -computer_name\n",
                                 with([](startup_settings& s) { s.computer_name = "Stage-Left_2.a"; })},
                      parse_case{"computer_name_with_other_signs_ignored",
                                 {"-computer_name", "stage left", "-computer_name", "a/b", "-computer_name", ""},
                                 "Arg 1 =  -computer_name\nArg 3 =  -computer_name\nArg 5 =  -computer_name\n",
                                 startup_settings{}},
                      parse_case{"helper_port",
                                 {"-helper_port", "40100", "-helper_port", "0", "-helper_port", "65001"},
                                 "Arg 1 =  -helper_port\nArg 3 =  -helper_port\nArg 5 =  -helper_port\n",
                                 with([](startup_settings& s) { s.helper_port = 40100; })},
                      parse_case{"switches_are_case_sensitive_and_unknown_ones_ignored",
                                 {"-NO_SPLASH", "project.vrx"},
                                 "Arg 1 =  -NO_SPLASH\nArg 2 =  project.vrx\n",
                                 startup_settings{}},
                      parse_case{"help_ends_the_reading",
                                 {"-help", "-no_splash"},
                                 "Arg 1 =  -help\n",
                                 with([](startup_settings& s) { s.show_help = true; })}),
    [](const ::testing::TestParamInfo<parse_case>& info) { return std::string(info.param.name); });

// The text is compared whole, so tabs, double spaces and the blank before a line's end count as
// well.
TEST(usage, text_lists_every_switch) {
  const std::string expected =
      "Varelo Drevan optional arguments usage : \n"
      "-no_splash \t\t disable splash screen \n"
      "-keep_taskbar \t\t do not hide taskbar upon startup \n"
      "-keep_aero \t\t do not disable Win7 Aero upon startup \n"
      "-no_gui \t\t start with user interface hidden \n"
      "-si_no_check \t\t disable checking of single instance (more than one Varelo Drevan "
      "process) \n"
      "-si_silent \t\t do not display error message if another instance of Varelo Drevan is "
      "running \n"
      "-max_exception [int] \t maximum number of unhandled errors allowed before quitting \n"
      "-thread_affinity [int] \t sets Main Thread affinity to a specific core (dangerous) \n"
      "-subnet [x.x.x.x] \t sets the network interface that matches the subnet to use for core "
      "communications \n"
      "-no_camera_library \t disables NP camera library \n"
      "-help \t\t\t show this help and exit\n";
  EXPECT_EQ(usage_text(), expected);
}

TEST(thread_affinity, pins_the_calling_thread_to_the_core) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // A machine with one core, or a process confined to other cores, cannot be pinned to core 1; the
  // test is then skipped, not failed.
  if (!CPU_ISSET(1, &allowed)) GTEST_SKIP() << "core 1 is not available to this process";
  bool pinned = false;
  int cores_after = 0;
  bool on_core_one = false;
  // Pinning changes the calling thread, so it is done in a worker that ends afterwards; the test
  // program's main thread keeps its own cores for the tests that follow.
  std::thread worker([&] {
    pinned = apply_thread_affinity(1);
    cpu_set_t now;
    // A first argument of 0 means the calling thread, here the worker.
    sched_getaffinity(0, sizeof now, &now);
    // Both facts are needed: the count alone would accept a wrong core, and core 1 being set would
    // also hold for a mask that was never narrowed.
    cores_after = CPU_COUNT(&now);
    on_core_one = CPU_ISSET(1, &now);
  });
  // The results are written by the worker without a lock, so they may be read after the join and
  // not before.
  worker.join();
  EXPECT_TRUE(pinned);
  EXPECT_EQ(cores_after, 1);
  EXPECT_TRUE(on_core_one);
}
