// F1 in the kit's panels reaches the help only through the function installed at start-up.
#include <string>
#include <vector>

#include "kit/help_hook.h"
#include "kit/misc.h"
#include "kit/stdpanel/confirm.h"
#include "support/screen_fixture.h"

namespace {

constexpr unsigned short key_y = 0x1579;

std::vector<std::string> asked;

void record_topic(const char *topic)
{
    asked.emplace_back(topic);
}

class help_hook_test : public screen_test {
  protected:
    void SetUp() override
    {
        screen_test::SetUp();
        asked.clear();
        saved = current_help_function();
    }
    void TearDown() override
    {
        set_help_function(saved);
        screen_test::TearDown();
    }
    help_function saved = nullptr;
};

} // namespace

TEST_F(help_hook_test, f1_calls_the_installed_function_with_the_panels_topic)
{
    set_help_function(record_topic);
    EXPECT_EQ(current_help_function(), &record_topic);
    feed({keys::f1, key_y});
    EXPECT_EQ(confirmation_panel(10, "Exit?"), 1);
    EXPECT_EQ(asked, std::vector<std::string>{"CONFIRM%Exit?"});
}

TEST_F(help_hook_test, without_a_function_f1_shows_nothing_and_the_panel_stays)
{
    set_help_function(nullptr);
    EXPECT_EQ(current_help_function(), nullptr);
    std::vector<std::string> screens; // the screen at each key read
    hl().on_read = [&] { screens.push_back(cells()); };
    feed({keys::f1, keys::esc}); // Esc reaches the panel, not a help window
    EXPECT_EQ(confirmation_panel(10, "Exit?"), 0);
    hl().on_read = nullptr;
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1], screens[0]);
    kit_help_system("ANY");
    EXPECT_TRUE(asked.empty());
}
