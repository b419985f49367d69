#include "app/startup.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/menu.h"
#include "cli/command_io.h"
#include "cli/trace_file.h"
#include "editors/channel.h"
#include "editors/list_edit.h"
#include "editors/list_state.h"
#include "files/file.h"
#include "help/help.h"
#include "image/eep.h"
#include "image/geometry.h"
#include "image/undo.h"
#include "kit/help_hook.h"
#include "kit/misc.h"
#include "kit/stdpanel/cerror.h"
#include "kit/stdpanel/confirm.h"
#include "kit/window.h"
#include "platform/critical.h"
#include "platform/outcome.h"
#include "platform/serial.h"
#include "platform/terminal.h"

#ifndef RQ417_VERSION
#define RQ417_VERSION "1.2.0"
#endif

// Empty until find_program_dir has run; from then on it ends in '/', so a file name can be
// appended as it is.
char program_dir[PATH_MAX];
// Overwritten by each call of default_dir, so a path needed later must be copied, as rq417_main
// does into help_file.
char default_path[PATH_MAX];

namespace {

constexpr const char *program_title = "RQ-417 Clone Programming Utility";
constexpr const char *publisher_notice = "Copyright (C) Tavrin Radio Co., Ltd.";
// The heading puts the title at column 23, so 32 characters end at column 54 and leave four free
// cells on either side to the marks at columns 18 and 59. A title of another length needs another
// column there.
static_assert(std::char_traits<char>::length(program_title) == 32);
// Asked on Exit when the image holds changes that were never saved to a file or written to the
// radio.
constexpr const char *exit_question = "Exit and lose the changes not saved or written?";

const char *usage_text =
    "Usage: rq417 [--com1 PATH] [--com2 PATH] [--mono] [--trace FILE] [FILE]\n"
    "Programs the RQ-417 dual-band handheld over its clone cable.\n"
    "\n"
    "  --com1 PATH   device of the port the program calls COM1 (default /dev/ttyUSB0)\n"
    "  --com2 PATH   device of the port the program calls COM2 (default /dev/ttyUSB1)\n"
    "  --mono        use the monochrome palette\n"
    "  --trace FILE  write every byte sent to and received from the radio to FILE\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "  FILE          channel table (.EWD) to load at start-up\n"
    "\n"
    "Commands, without the screen (rq417 COMMAND --help, man rq417):\n"
    "  rq417 read --port DEV -o FILE.ewd       read a radio into a file\n"
    "  rq417 write FILE.ewd --port DEV ...     back up, write and verify radios\n"
    "  rq417 verify FILE.ewd --port DEV        compare a radio with a file\n"
    "  rq417 ports [--test DEV]                the serial devices, or test one\n"
    "  rq417 dump FILE.ewd [--json]            every field by name\n"
    "  rq417 diff A B                          the differences by field name\n"
    "  rq417 check FILE | --port DEV           what the radio would not do as written\n"
    "  rq417 export FILE.ewd -o FILE.csv       the channels in use as CSV\n"
    "  rq417 import FILE.csv --into FILE.ewd -o OUT.ewd   channels from CSV\n"
    "  rq417 load TEXT -o OUT.ewd [--into FILE]   an image from dump's text\n"
    "  rq417 edit FILE | --port DEV            edit as text in $VISUAL or $EDITOR\n"
    "  rq417 help [COMMAND]                    the commands, or one command's help\n";

// When done is set, rq417_main returns status and starts nothing else. The file pointer refers
// into argv and stays null when no FILE was given.
struct options {
    const char *file = nullptr;
    bool done = false; // --help or --version answered
    int status = 0;
};

// Takes the value of an option given as "--opt VALUE" or "--opt=VALUE".
bool option_value(const std::string &arg, const char *name, int argc, char **argv, int &i,
                  std::string &value, bool &missing)
{
    std::string n = name;
    if (arg == n) {
        // Still a match when the value is absent: missing lets the caller say that the option
        // needs a value instead of calling it unknown.
        if (i + 1 >= argc) {
            missing = true;
            return true;
        }
        // Moves the caller's index too, so its loop skips the value. The next word is taken
        // whatever it is: after --com1, even --mono becomes the device.
        value = argv[++i];
        return true;
    }
    // The '=' belongs to the prefix compared, so --com1=/dev/ttyS0 yields /dev/ttyS0, while
    // --com10 does not match.
    if (arg.rfind(n + "=", 0) == 0) {
        value = arg.substr(n.size() + 1);
        return true;
    }
    return false;
}

options parse_options(int argc, char **argv)
{
    options o;
    bool only_files = false;
    std::string trace;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
            if (o.file) {
                std::fprintf(stderr, "rq417: only one FILE may be given (try --help)\n");
                o.done = true;
                o.status = 2;
                return o;
            }
            o.file = argv[i];
            continue;
        }
        std::string value;
        bool missing = false;
        if (arg == "--") {
            only_files = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            o.done = true;
            o.status = cli::standard_output_written("") ? 0 : 3;
            return o;
        } else if (arg == "--version") {
            std::printf("rq417 %s\n", RQ417_VERSION);
            o.done = true;
            o.status = cli::standard_output_written("") ? 0 : 3;
            return o;
        } else if (arg == "--mono") {
            platform::set_monochrome_option(true);
        } else if (option_value(arg, "--com1", argc, argv, i, value, missing) ||
                   option_value(arg, "--com2", argc, argv, i, value, missing) ||
                   option_value(arg, "--trace", argc, argv, i, value, missing)) {
            std::string name = arg.substr(0, arg.find('='));
            if (missing || value.empty()) {
                std::fprintf(stderr, "rq417: option %s needs a value (try --help)\n",
                             name.c_str());
                o.done = true;
                o.status = 2;
                return o;
            }
            if (name == "--com1") {
                platform::set_com_device(1, value);
            } else if (name == "--com2") {
                platform::set_com_device(2, value);
            } else {
                trace = value;
            }
        } else {
            cli::say_line("rq417: unknown option " + arg + " (try --help)");
            o.done = true;
            o.status = 2;
            return o;
        }
    }
    // The trace is checked as the commands check theirs, once every name is known, and opened
    // only then: appended to the channel table or sent down a port, it would damage them.
    if (!cli::file_of_its_own("", "--trace", trace,
                              {{"the channel table", o.file != nullptr ? o.file : ""},
                               {"the port", platform::com_device(1)},
                               {"the port", platform::com_device(2)}})) {
        o.done = true;
        o.status = 2;
        return o;
    }
    std::string error;
    if (!trace.empty() && !cli::start_trace_file(trace, error)) {
        cli::say("", error);
        o.done = true;
        o.status = 1;
    }
    return o;
}

// The directory of the running executable, ending in '/'.
void find_program_dir(const char *argv0)
{
    char path[PATH_MAX];
    // readlink adds no terminating null, so one byte is held back for it and n tells where it
    // goes.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
    } else if (!argv0 || !realpath(argv0, path)) {
        std::strcpy(path, "./rq417");
    }
    // Cuts behind the last slash: /usr/bin/rq417 becomes /usr/bin/.
    char *slash = std::strrchr(path, '/');
    if (slash) {
        slash[1] = '\0';
    } else {
        std::strcpy(path, "./");
    }
    std::snprintf(program_dir, sizeof program_dir, "%s", path);
}

int critical_error_answer(int code, unsigned short ax)
{
    return cerror_panel(code, ax);
}

// Every function the program hands a lower floor, installed here and nowhere else. A floor
// calls up only through these, and never names the floor above it:
// - the critical-error handler (platform/critical.h): a file operation of the platform that
//   fails on the device itself (a full disk, a read-only medium) asks the user whether to retry
//   in cerror_panel, a panel of the kit (critical_error_answer, above);
// - F1 in the kit's own panels (kit/help_hook.h): the history list, the confirmation and the
//   file panel open the help viewer, which is built on the kit;
// - the current file name for the undo history (image/undo.h): undoing or redoing an Open or a
//   Save As puts back the name it changed, which belongs to the File commands;
// - the note of a terminal's paste in the kit's lists and menus (kit/misc.h): row 24 says that
//   pasted text is not a command and names the channel lists' copy and paste keys, which belong
//   to the editors.
// One more lives only while a menu runs: the menus' key handler (kit/tcuamenu.h) for F1 and the
// undo and redo keys, which run_menu (app/menu.cpp) installs and removes after.
void install_upward_calls()
{
    platform::set_critical_handler(critical_error_answer);
    set_help_function(help_system);
    set_paste_note(paste_not_a_command);
    set_undo_name_access([] { return std::string(filename); },
                         [](const std::string &name) {
                             std::snprintf(filename, sizeof filename, "%s", name.c_str());
                         });
}

} // namespace

char *default_dir(const char *name)
{
    std::string joined = std::string(program_dir) + name;
    std::snprintf(default_path, sizeof default_path, "%s", joined.c_str());
    return default_path;
}

// Non-zero lets run_app end. The question is put only when there is something to lose; otherwise
// the answer is 1 at once.
int are_you_sure_dialog()
{
    if (!image_unsaved()) {
        return 1;
    }
    return confirmation_panel(8, exit_question);
}

// Loads the file before the first menu appears. A refused exit question goes back to the main
// menu, so the function returns only once leaving is settled.
int run_app(const char *file)
{
    if (file) {
        open_file_step(file);
    }
    Top_Menu();
    for (;;) {
        while (menu_system()) {
        }
        if (are_you_sure_dialog()) {
            return 1;
        }
    }
}

void heading()
{
    unsigned char h = color_data.menu_highlight_color;
    remove_window(create_window(15, 17, 8, 44, h, 0, h, "", 0, 2, 1, 1, 0));
    put_char(16, 18, 0x09, h);
    put_char(16, 59, 0x09, h);
    put_char(21, 18, 0x09, h);
    put_char(21, 59, 0x09, h);
    put_text(16, 23, program_title, h, 0);
    put_text(17, 27, "For RQ-417", h, 0);
    put_text(19, 28, "Version 1.2", h, 0);
    put_text(21, 20, publisher_notice, h, 0);
}

int rq417_main(int argc, char **argv)
{
    options o = parse_options(argc, argv);
    if (o.done) {
        return o.status;
    }
    find_program_dir(argc > 0 ? argv[0] : nullptr);
    std::snprintf(help_file, sizeof help_file, "%s", default_dir("RQ417.HLP"));
    if (access(help_file, R_OK) != 0) {
        // Installed layout: the program in <prefix>/bin, its help in <prefix>/share/rq417.
        std::string installed = std::string(program_dir) + "../share/rq417/RQ417.HLP";
        char resolved[PATH_MAX];
        if (access(installed.c_str(), R_OK) == 0) {
            // The help window's border shows this path: without the "bin/.." detour.
            std::snprintf(help_file, sizeof help_file, "%s",
                          realpath(installed.c_str(), resolved) ? resolved : installed.c_str());
        }
    }

    if (!platform::current_backend()) {
        std::unique_ptr<platform::backend> terminal;
        if (const platform::outcome taken = platform::make_terminal_backend(terminal); !taken) {
            // The message names the program already.
            std::fprintf(stderr, "%s\n", taken.message.c_str());
            return 1;
        }
        platform::set_backend(std::move(terminal));
    }
    init_tcua(2);
    install_upward_calls();

    screen_element *saved = get_screen(0, 0, 25, 80);
    int cursor_row = my_wherey();
    int cursor_column = my_wherex();
    unsigned short cursor_shape = my_getcursor();

    unsigned char h = color_data.menu_highlight_color;
    clear_screen(0xB0, static_cast<unsigned char>(((h & 0x70) >> 4) | ((h & 0x07) << 4)));
    display_status_line();
    heading();
    data_init();
    mark_image_kept(); // the blank image: nothing to lose yet

    run_app(o.file);

    put_screen(saved, 0, 0, 25, 80);
    free_screen(saved);
    my_gotoyx(cursor_row, cursor_column);
    my_setcursor(cursor_shape);
    platform::console_clear();
    platform::current_backend()->shut_down();
    platform::console_write("Thank-you for using Tavrin products!\n");
    return 0;
}
