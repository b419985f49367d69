// A test fixture over the headless screen: the kit started in colour on a blank screen, keys
// fed from a script.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/base.h"
#include "platform/headless.h"

class screen_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::headless_backend &hl() { return *headless; }
    // Keys for the script.
    void feed(std::initializer_list<std::uint16_t> keys) { headless->feed(keys); }
    void type(const std::string &text) { headless->type(text); }

    static std::string text(int row, int col, int len) { return platform::text_at(row, col, len); }
    static std::string row(int r) { return platform::row_text(r); }
    static unsigned char attr(int row, int col) { return platform::attr_at(row, col); }
    // Copy of all 2000 cells, for comparing a screen before and after.
    static std::string cells();

    platform::headless_backend *headless = nullptr;
};

// The characters of columns [col, col + len) of a line of UTF-8 screen text.
std::string columns(const std::string &line, int col, int len);
// Row r of a 25-line screen dump.
std::string dump_row(const std::string &dump, int r);

// Fills the screen with a pattern of characters and attributes, so restoring is visible.
void fill_pattern();
