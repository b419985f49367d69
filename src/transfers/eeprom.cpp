#include "transfers/eeprom.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/check.h"
#include "image/geometry.h"
#include "kit/base.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/focus.h"
#include "kit/list.h"
#include "kit/stdpanel/confirm.h"
#include "kit/stdpanel/error.h"
#include "link/engine.h"
#include "platform/serial.h"
#include "platform/video.h"

int com_select = 1;
bool link_bytewise = false;

namespace {

constexpr unsigned short alt_w = 0x1100;

serial_line port;
std::string open_error;
std::string note;

// The widest message line an error panel shows.
constexpr std::size_t error_text_width = 68;
// The widest note the bottom row shows (it starts at column 1).
constexpr std::size_t note_width = 79;

// HEAD, the path and TAIL in at most `width` characters: the path cut at its front when the
// whole would not fit.
std::string with_path(const std::string &head, const std::string &path, const std::string &tail,
                      std::size_t width)
{
    std::string shown = path;
    if (head.size() + shown.size() + tail.size() > width) {
        std::size_t room = width - head.size() - tail.size();
        if (room > 3 && shown.size() > room) {
            shown = "..." + shown.substr(shown.size() - (room - 3));
        }
    }
    return head + shown + tail;
}

// "Cannot open PATH: REASON", the path cut at its front when the whole would not fit.
std::string open_failure_message(const std::string &path, const std::string &reason)
{
    return with_path("Cannot open ", path, ": " + reason, error_text_width);
}

const std::string &chosen_device()
{
    return platform::com_device(aux_port() + 1);
}

// The bytes a Hardware Read takes over.
std::size_t hardware_group_bytes()
{
    std::size_t n = 0;
    for (const auto &run : hardware_group) {
        n += run.length;
    }
    return n;
}

// The progress panel of a transfer: its dialog, the hidden cursor, the text line.
class progress_panel {
  public:
    explicit progress_panel(const char *title)
        : dialog_(create_dialog(8, 20, 4, 38, title, nullptr, 0))
    {
        my_setcursor(0x2000);
    }
    ~progress_panel() { remove_dialog(dialog_); }
    progress_panel(const progress_panel &) = delete;
    progress_panel &operator=(const progress_panel &) = delete;

    // Writes the text line and shows it before the program waits on the line.
    void show(const char *text)
    {
        printf_dialog(dialog_, 1, 3, "%s", text);
        platform::present();
    }
    void show_block(const char *format, int block)
    {
        char text[64];
        std::snprintf(text, sizeof text, format, block);
        show(text);
    }

  private:
    dialog_handle *dialog_;
};

// The panel's view of an engine's progress.
class panel_listener : public transfer_listener {
  public:
    panel_listener(progress_panel &panel, const char *block_format)
        : panel_(panel), format_(block_format)
    {
    }
    void block_started(transfer_kind, int n) override { panel_.show_block(format_, n); }

  private:
    progress_panel &panel_;
    const char *format_;
};

// Runs one transfer on the chosen port under the panel: opens the port, runs the engine, closes
// the port, and shows the message of a failure (the port is let go first, so the device is
// free while the message waits for its key). The note of a failure says on the bottom row what
// to check, as the command line's advice does; `command` names it there.
template <typename Run>
transfer_outcome run_transfer(const char *command, const char *title, const char *block_format,
                              Run run)
{
    progress_panel panel(title);
    panel.show("Sending Command ...");
    if (!init()) {
        close_aux();
        transfer_outcome failed;
        failed.result = transfer_result::open_failed;
        failed.message = aux_error();
        // The command to type, with the device when it fits whole.
        const std::string head =
            std::string(command) + ": cannot open the port; try rq417 ports --test ";
        note = head + (head.size() + chosen_device().size() <= note_width ? chosen_device()
                                                                          : std::string("DEV"));
        error_panel(failed.message.c_str());
        return failed;
    }
    panel_listener listener(panel, block_format);
    transfer_engine engine(port, &listener);
    engine.set_bytewise(link_bytewise);
    transfer_outcome outcome = run(engine);
    close_aux();
    if (!outcome.ok()) {
        note = std::string(command) + ": " + transfer_hint(outcome);
        error_panel(outcome.message.c_str());
    }
    return outcome;
}

// The findings as the panels show them: each wrapped to `width` columns, its later lines
// indented by two.
std::vector<std::string> finding_lines(const std::vector<check_finding> &findings,
                                       std::size_t width)
{
    std::vector<std::string> lines;
    for (const check_finding &f : findings) {
        std::string text = finding_text(f);
        std::string indent;
        while (!text.empty()) {
            const std::size_t room = width - indent.size();
            std::string line;
            if (text.size() <= room) {
                line = text;
                text.clear();
            } else {
                std::size_t cut = text.rfind(' ', room);
                if (cut == std::string::npos || cut == 0) {
                    cut = room;
                }
                line = text.substr(0, cut);
                text = text.substr(text[cut] == ' ' ? cut + 1 : cut);
            }
            lines.push_back(indent + line);
            indent = "  ";
        }
    }
    return lines;
}

// Every line of the findings in a list; any key that leaves the list closes it.
void all_findings_panel(const std::vector<std::string> &lines)
{
    static const unsigned short key_list[] = {keys::esc, keys::enter, keys::f1,
                                              keys::f10, keys::tab,   keys::shift_tab};
    std::vector<const char *> entries;
    for (const std::string &line : lines) {
        entries.push_back(line.c_str());
    }
    dialog_handle *dialog = create_dialog(1, 0, 23, 80, "ALL FINDINGS", key_list, 6);
    int start = 1;
    int selected = 1;
    list_handle *list = create_list(dialog, 1, 2, 20, 75, entries.data(),
                                    static_cast<int>(entries.size()), &start, &selected, nullptr);
    {
        status_row keys_line(" |Esc| Back to the question  |PgUp| |PgDn| Scroll");
        for (;;) {
            const unsigned short key = dialog_list(list);
            if (key == keys::esc || key == keys::enter || key == keys::f10 || key == keys::tab ||
                key == keys::shift_tab || key == keys::f1) {
                break;
            }
        }
    }
    remove_list(list);
    remove_dialog(dialog);
}

// True when the image is exactly the blank image of data_init (which makes EEPROM blank, so it
// runs on a copy kept aside).
bool is_blank_image(const eep &image)
{
    const eep candidate = image;
    const eep saved = EEPROM;
    data_init();
    const bool blank = std::memcmp(&EEPROM, &candidate, sizeof candidate) == 0;
    EEPROM = saved;
    return blank;
}

} // namespace

int aux_port()
{
    return com_select == 2 ? 1 : 0;
}

int init_aux()
{
    const std::string &path = platform::com_device(aux_port() + 1);
    if (port.open(path)) {
        open_error.clear();
        return 0;
    }
    open_error = open_failure_message(path, port.reason());
    return -1;
}

bool init()
{
    return init_aux() == 0;
}

void close_aux()
{
    port.close();
}

const std::string &aux_error()
{
    return open_error;
}

bool read_sub(eep *image)
{
    return run_transfer("Radio Read", "READ", "Reading Block number %3.3d ...   ",
                        [&](transfer_engine &engine) { return engine.read(*image); })
        .ok();
}

std::string take_transfer_note()
{
    std::string taken;
    taken.swap(note);
    return taken;
}

void read_all()
{
    // The engine reads into an image of its own and hands it over only when every block came:
    // a read that failed leaves EEPROM, and so the user's work, exactly as it was.
    eep read{};
    transfer_outcome o = run_transfer("Radio Read", "READ", "Reading Block number %3.3d ...   ",
                                      [&](transfer_engine &engine) { return engine.read(read); });
    if (!o.ok()) {
        return;
    }
    EEPROM = read;
    ch_init();
    mark_image_kept();
    note = with_path("Radio Read: " + std::to_string(eeprom_size) + " bytes from ", chosen_device(),
                     "", note_width);
}

void read_hardware()
{
    transfer_outcome o =
        run_transfer("Hardware Read", "READ", "Reading Block number %3.3d ...   ",
                     [&](transfer_engine &engine) { return engine.read(EEPROM2); });
    if (!o.ok()) {
        return;
    }
    copy_hardware_group(EEPROM, EEPROM2);
    note = with_path("Hardware Read: " + std::to_string(hardware_group_bytes()) +
                         " bytes of factory data from ",
                     chosen_device(), "", note_width);
}

bool write_check_panel(const eep &image)
{
    const std::vector<check_finding> findings = check_image(image);
    if (findings.empty()) {
        return true;
    }
    constexpr int width = 76;
    constexpr int shown_rows = 6;
    const std::vector<std::string> lines = finding_lines(findings, width - 4);

    static const unsigned short key_list[] = {keys::f1,  keys::esc,       keys::enter,
                                              keys::tab, keys::shift_tab, alt_w};
    dialog_handle *dialog = create_dialog(4, 1, 14, width + 2, write_check_title, key_list, 6);
    const std::string count = std::to_string(findings.size()) +
                              (findings.size() == 1 ? " finding" : " findings") +
                              ": the radio does not do this as the image has it.";
    put_dialog(dialog, 1, 2, count.c_str());
    for (int k = 0; k < shown_rows && k < static_cast<int>(lines.size()); ++k) {
        put_dialog(dialog, 3 + k, 2, lines[k].c_str());
    }
    const int more = static_cast<int>(lines.size()) - shown_rows;
    if (more > 0) {
        const std::string rest = "... " + std::to_string(more) +
                                 (more == 1 ? " more line" : " more lines") +
                                 ": F1 shows them all.";
        put_dialog(dialog, 3 + shown_rows, 2, rest.c_str());
    }
    button_handle *buttons[3] = {
        create_button(dialog, 11, 10, "|W|rite anyway"),
        create_button(dialog, 11, 30, "Cancel|<ESC>|"),
        create_button(dialog, 11, 50, "All|<F1>|"),
    };
    constexpr unsigned short pressed[3] = {alt_w, keys::esc, keys::f1};
    bool write = false;
    {
        status_row keys_line(" |Tab| Next Field  |Shift-Tab| Previous Field  |W| Write anyway  "
                             "|F1| All");
        // Cancel has the focus first: Enter alone does not write what the check found. Tab and
        // the cursor keys alike go round the three buttons.
        static const focus_order order = {3, 1, 3, {}};
        int item = 2;
        for (bool done = false; !done;) {
            unsigned short key = dialog_button(buttons[item - 1]);
            if (key == keys::space || key == keys::enter) {
                key = pressed[item - 1];
            }
            switch (key) {
            case alt_w:
                write = true;
                done = true;
                break;
            case keys::esc:
                done = true;
                break;
            case keys::f1:
                all_findings_panel(lines);
                break;
            default:
                move_focus(order, item, key);
                break;
            }
        }
    }
    for (button_handle *b : buttons) {
        remove_button(b);
    }
    remove_dialog(dialog);
    return write;
}

void radio_write()
{
    if (!write_check_panel(EEPROM)) {
        note = "Radio Write: cancelled, nothing was sent";
        return;
    }
    write_all();
}

void write_all()
{
    // The blank image holds no channels and placeholder factory data (intermediate frequency,
    // band limits): writing it over a radio is asked for first.
    if (is_blank_image(EEPROM) && !confirmation_panel(8, write_blank_question)) {
        note = "Radio Write: cancelled, nothing was sent";
        return;
    }
    transfer_outcome o =
        run_transfer("Radio Write", "WRITE", " Sending block number %3.3d ...  ",
                     [&](transfer_engine &engine) { return engine.write(EEPROM); });
    if (!o.ok()) {
        return;
    }
    mark_image_kept();
    note = with_path("Radio Write: " + std::to_string(eeprom_size) + " bytes to ", chosen_device(),
                     "", note_width);
}
