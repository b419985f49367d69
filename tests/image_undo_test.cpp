// The undo history of the working image: steps, depth, redo, and what an undone step puts back.
#include <gtest/gtest.h>

#include <string>

#include "image/eep.h"
#include "image/geometry.h"
#include "image/undo.h"

namespace
{

std::string current_name = "GW418.EWD";

class undo_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        image_history().clear();
        data_init();
        mark_image_kept();
        current_name = "GW418.EWD";
        set_undo_name_access([] { return current_name; },
                             [](const std::string &name) { current_name = name; });
    }
    void TearDown() override
    {
        set_undo_name_access(nullptr, nullptr);
        image_history().clear();
    }
    // One edit of the working image as a step: VOL set to `value`.
    static bool edit(u8 value, const std::string &label = "Edit")
    {
        const image_state before = current_image_state();
        EEPROM.VOL = value;
        return record_image_step(label, before);
    }
};

TEST_F(undo_test, a_change_is_one_step_and_no_change_is_none)
{
    EXPECT_FALSE(edit(EEPROM.VOL)); // the same value: nothing changed
    EXPECT_EQ(image_history().undo_count(), 0u);
    EXPECT_EQ(undo_image_step(), ""); // nothing to undo: nothing happens
    EXPECT_EQ(redo_image_step(), "");
    EXPECT_TRUE(edit(7, "Del of bank 1 channel 003"));
    EXPECT_EQ(undo_image_step(), "Undone: Del of bank 1 channel 003");
    EXPECT_EQ(EEPROM.VOL, 3);
    EXPECT_EQ(redo_image_step(), "Redone: Del of bank 1 channel 003");
    EXPECT_EQ(EEPROM.VOL, 7);
    EXPECT_EQ(redo_image_step(), "");
    EXPECT_EQ(EEPROM.VOL, 7);
}

TEST_F(undo_test, the_history_keeps_the_last_100_steps)
{
    // 101 steps: VOL 1, 2, ..., 101 after the blank image's 3.
    for (int k = 1; k <= 101; ++k) {
        ASSERT_TRUE(edit(static_cast<u8>(k == 3 ? 200 : k)));
    }
    EXPECT_EQ(image_history().undo_count(), 100u);
    for (int k = 0; k < 100; ++k) {
        EXPECT_NE(undo_image_step(), "") << "undo " << k + 1;
    }
    // The 100th undo gave back the image after the first step; the 101st finds nothing.
    EXPECT_EQ(EEPROM.VOL, 1);
    EXPECT_EQ(undo_image_step(), "");
    EXPECT_EQ(EEPROM.VOL, 1);
    EXPECT_EQ(image_history().redo_count(), 100u);
}

TEST_F(undo_test, a_new_step_forgets_what_could_be_redone)
{
    edit(5);
    edit(6);
    undo_image_step();
    EXPECT_EQ(image_history().redo_count(), 1u);
    edit(9);
    EXPECT_EQ(image_history().redo_count(), 0u);
    EXPECT_EQ(redo_image_step(), "");
    undo_image_step();
    EXPECT_EQ(EEPROM.VOL, 5);
}

TEST_F(undo_test, undoing_back_to_the_saved_image_leaves_nothing_to_lose)
{
    edit(5);
    edit(6);
    EXPECT_TRUE(image_unsaved());
    undo_image_step();
    EXPECT_TRUE(image_unsaved());
    undo_image_step();
    EXPECT_FALSE(image_unsaved());
    redo_image_step();
    EXPECT_TRUE(image_unsaved());
}

TEST_F(undo_test, a_save_after_an_edit_stays_what_the_file_holds)
{
    edit(5);
    mark_image_kept(); // Save: no step
    EXPECT_FALSE(image_unsaved());
    undo_image_step();
    EXPECT_EQ(EEPROM.VOL, 3);
    EXPECT_TRUE(image_unsaved()); // the file holds VOL 5
    redo_image_step();
    EXPECT_FALSE(image_unsaved());
}

TEST_F(undo_test, undoing_a_load_gives_back_the_image_its_kept_image_and_its_name)
{
    edit(5); // unsaved work
    const image_state before = current_image_state();
    EEPROM.VOL = 1;
    mark_image_kept(); // a load: the new image is what the file holds
    current_name = "OTHER.EWD";
    ASSERT_TRUE(record_image_step("Open", before));
    EXPECT_FALSE(image_unsaved());
    EXPECT_EQ(undo_image_step(), "Undone: Open");
    EXPECT_EQ(EEPROM.VOL, 5);
    EXPECT_EQ(current_name, "GW418.EWD");
    EXPECT_TRUE(image_unsaved()); // the unsaved work is back, still unsaved
    undo_image_step();
    EXPECT_FALSE(image_unsaved());
    redo_image_step();
    redo_image_step();
    EXPECT_EQ(EEPROM.VOL, 1);
    EXPECT_EQ(current_name, "OTHER.EWD");
    EXPECT_FALSE(image_unsaved());
}

TEST_F(undo_test, a_step_that_changed_only_the_kept_image_is_a_step)
{
    // A read of a radio that holds exactly the image being edited.
    edit(5);
    const image_state before = current_image_state();
    mark_image_kept();
    ASSERT_TRUE(record_image_step("Radio Read", before));
    EXPECT_FALSE(image_unsaved());
    undo_image_step();
    EXPECT_TRUE(image_unsaved());
}

// An Open of a file that holds exactly the image being edited, and was last kept: only the name
// changes, and that is a step of its own, undone and redone with the name.
TEST_F(undo_test, a_step_that_changed_only_the_file_name_is_a_step)
{
    const image_state before = current_image_state();
    current_name = "SAME.EWD";
    ASSERT_TRUE(record_image_step("Open of SAME.EWD", before));
    EXPECT_EQ(image_history().undo_count(), 1u);
    EXPECT_EQ(undo_image_step(), "Undone: Open of SAME.EWD");
    EXPECT_EQ(current_name, "GW418.EWD");
    EXPECT_EQ(redo_image_step(), "Redone: Open of SAME.EWD");
    EXPECT_EQ(current_name, "SAME.EWD");
    // The same name again is no step.
    const image_state again = current_image_state();
    EXPECT_FALSE(record_image_step("Open of SAME.EWD", again));
}

} // namespace
