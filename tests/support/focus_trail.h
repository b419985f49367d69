// The focus of a panel as the headless screen shows it. Every field and button of a panel reads
// its keys with the cursor on a cell of its own, so the cursor of the frame recorded as each key
// is read tells which item had the focus then. A table of focus cases gives the keys typed and,
// for each, the item that had the focus when it was read.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/key_names.h"

// The cell a panel's item keeps the cursor on while it has the focus.
struct focus_cell {
    int row;
    int col;
};

// For each recorded frame: the item (numbered from 1 in the order of `items`) whose cell holds
// the cursor; 0 where none does (a window over the panel, such as the help's).
inline std::vector<int> focus_trail(const std::vector<platform::frame> &frames,
                                    const std::vector<focus_cell> &items)
{
    std::vector<int> trail;
    for (const platform::frame &f : frames) {
        int item = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (f.cursor.row == items[i].row && f.cursor.col == items[i].col) {
                item = static_cast<int>(i) + 1;
                break;
            }
        }
        trail.push_back(item);
    }
    return trail;
}

// One case of a panel's focus table: the keys, and the item focused as each of them is read.
struct focus_case {
    const char *name;
    std::vector<std::uint16_t> keys;
    std::vector<int> items;
};

// `count` times `key`, then `last`: a walk round a panel and the key that ends it.
inline std::vector<std::uint16_t> walk(int count, std::uint16_t key, std::uint16_t last)
{
    std::vector<std::uint16_t> keys(static_cast<std::size_t>(count), key);
    keys.push_back(last);
    return keys;
}

// The keys of a case by name, for a failure's message.
inline std::string key_names_of(const std::vector<std::uint16_t> &keys)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        out << (i ? ", " : "") << key_code{keys[i]};
    }
    return out.str();
}
