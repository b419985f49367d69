#include "transfers/eeprom.h"

#include <cstdio>
#include <cstring>

#include "kit/base.h"
#include "kit/dialog.h"
#include "kit/stdpanel/confirm.h"
#include "kit/stdpanel/error.h"
#include "link/engine.h"
#include "platform/serial.h"
#include "platform/video.h"

int com_select = 1;
bool link_bytewise = false;

namespace {

serial_line port;
std::string open_error;

// The widest message line an error panel shows.
constexpr std::size_t error_text_width = 68;

// "Cannot open PATH: REASON", the path cut at its front when the whole would not fit.
std::string open_failure_message(const std::string &path, const std::string &reason)
{
    std::string head = "Cannot open ";
    std::string tail = ": " + reason;
    std::string shown = path;
    if (head.size() + shown.size() + tail.size() > error_text_width) {
        std::size_t room = error_text_width - head.size() - tail.size();
        if (room > 3 && shown.size() > room) {
            shown = "..." + shown.substr(shown.size() - (room - 3));
        }
    }
    return head + shown + tail;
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
// free while the message waits for its key). True when the transfer succeeded.
template <typename Run>
bool run_transfer(const char *title, const char *block_format, Run run)
{
    progress_panel panel(title);
    panel.show("Sending Command ...");
    if (!init()) {
        close_aux();
        error_panel(aux_error().c_str());
        return false;
    }
    panel_listener listener(panel, block_format);
    transfer_engine engine(port, &listener);
    engine.set_bytewise(link_bytewise);
    transfer_outcome outcome = run(engine);
    close_aux();
    if (!outcome.ok()) {
        error_panel(outcome.message.c_str());
        return false;
    }
    return true;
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
    return run_transfer("READ", "Reading Block number %3.3d ...   ",
                        [&](transfer_engine &engine) { return engine.read(*image); });
}

void read_all()
{
    const bool read = read_sub(&EEPROM);
    ch_init();
    if (read) {
        mark_image_kept();
    }
}

void read_hardware()
{
    if (read_sub(&EEPROM2)) {
        copy_hardware_group(EEPROM, EEPROM2);
    }
}

void write_all()
{
    // The blank image holds no channels and placeholder factory data (intermediate frequency,
    // band limits): writing it over a radio is asked for first.
    if (is_blank_image(EEPROM) && !confirmation_panel(8, write_blank_question)) {
        return;
    }
    if (run_transfer("WRITE", " Sending block number %3.3d ...  ",
                     [&](transfer_engine &engine) { return engine.write(EEPROM); })) {
        mark_image_kept();
    }
}
