/*
 * Checks which instance names are accepted as a single file name component and that a rejection
 * explains itself.
 */
#include "orvik/optimizer/run.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace orvik;

TEST(InstanceName, OnlySingleFileNameComponentsAreAccepted) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // A colon is refused right after a single leading letter but accepted in "shirts:v2". Length is
  // tested at both sides of the limit, 244 and 245.
  const Case cases[] = {
      {"shirts", true},          {"jakobs 1 (v2).final", true}, {"ünïcødé", true},
      {"shirts:v2", true},       {std::string(244, 'n'), true}, {"", false},
      {".", false},              {"..", false},                 {"a/b", false},
      {"/abs", false},           {"a\\b", false},               {"C:shirts", false},
      {"z:", false},             {"tab\there", false},          {std::string("nul\0x", 5), false},
      {"del\x7f", false},        {std::string(245, 'n'), false},
  };
  for (const Case& c : cases) {
    const beltra::Status status = check_instance_name(c.name);
    EXPECT_EQ(status.ok(), c.accepted) << '"' << c.name << '"';
    if (!status.ok()) {
      // Searching backwards from position 0 makes this a prefix test.
      EXPECT_EQ(status.error().message().rfind("instance name", 0), 0u) << status.error().message();
    }
  }
}
