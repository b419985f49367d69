// The image commands: dump, diff, export and import on an app of their own, and as the real
// program, against files and the virtual radio.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cli/cli.h"
#include "image/catalogue.h"
#include "image/codec.h"
#include "image/csv.h"
#include "image/ewd.h"
#include "sim_process.h"
#include "support/radio_limits.h"

namespace
{

namespace fs = std::filesystem;

// Both runners, run in this process and run_program for the real binary, give back this one shape,
// so the tests compare them alike. The status is an exit status once a command has ended; it stays
// -1 when nothing set it, which no test takes for a result.
struct run_result {
    int status;
    std::string out;
    std::string err;
};

// Runs the image commands on an app of their own, as the program's command line does.
run_result run(const std::vector<std::string> &args)
{
    // The commands keep a reference to status and fill it in while the line is parsed, so it has
    // to be declared here and outlive the parse. It starts at -1, so a command that ran without
    // setting it shows up as a failed comparison.
    CLI::App app{"rq417"};
    int status = -1;
    cli::add_image_commands(app, status);
    // Without this a line with no command at all would parse without complaint; with it the parser
    // throws, and the status becomes the one for wrong usage.
    app.require_subcommand(1);
    // The pointers are borrowed from the strings in args, which the caller keeps until run
    // returns. argv[0] is the program's name, as the parser expects.
    std::vector<const char *> argv = {"rq417"};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    // Capturing has to begin before the parse, because the commands do their work and print inside
    // it. googletest allows one open capture per stream, so both are closed again below before the
    // next call of run can start its own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        // Parsing also runs the chosen command. A ParseError is not printed here, so whatever a
        // test finds in err was written by the command code and not by this helper. A request for
        // help is a ParseError in CLI11 as well and would count as wrong usage here.
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError &e) {
        status = cli::exit_usage;
    }
    run_result result{status, testing::internal::GetCapturedStdout(),
                      testing::internal::GetCapturedStderr()};
    return result;
}

// Reads in binary, so the \r\n line ends of image files are compared byte for byte. A file that
// cannot be opened gives an empty string and no failure, so a test that must know a file is
// missing asks fs::exists.
std::string read_all(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. Binary mode keeps the \r\n and the deliberately damaged bytes that
// the tests put in their texts.
void write_all(const fs::path &p, const std::string &text)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // command started on the next line sees the whole file.
    std::ofstream(p, std::ios::binary) << text;
}

// The image most tests start from: one repeater channel in bank 1, one channel in bank 5, and bank
// 2 not in use. Many expected messages below depend on these exact values, so a change here
// changes them too.
eep programmed_image()
{
    data_init();
    // The changes below go into a copy, so EEPROM keeps what data_init put there and the next test
    // starts from the same bytes.
    eep image = EEPROM;
    image.BANK1_INF = 0x03;
    image.BANK5_INF = 0x01;
    // The first index counts banks from 0 and the second is the channel number, so [0][5] is what
    // the commands call "bank 1 channel 005". It transmits 0.6 MHz below its receive frequency,
    // which needs the bank to be "Used DUP" for check to have nothing to say.
    fsave(image.B_CH[0][5].RXF, "145.5000");
    fsave(image.B_CH[0][5].TXF, "144.9000");
    // 0x8C is 0x80 | 12: the high bit turns encode on and the rest is the place in the tone list.
    // The import test below gets the same byte from a CSV row with the tone 100.0.
    image.B_CH[0][5].TRN_TS = 0x8C;
    image.BANK1_FLG[5] = 1;
    // Bank 5 channels store a receive frequency with an offset and a direction instead of a second
    // frequency. SHIFT 1 is "+", so this channel transmits on 438.5250 + 7.6000 = 446.1250.
    fsave(image.B5_CH[2].VHF, "438.5250");
    offsave(image.B5_CH[2].OFFSET, "07.6000");
    image.B5_CH[2].SHIFT = 1;
    image.BANK5_FLG[2] = 1;
    return image;
}

// Gives each test a directory of its own that holds radio.ewd, the file form of image_. Tests use
// image_ to work out what to expect and radio.ewd as the input of the commands, so the two have to
// stay in step: a test that wants another image changes a copy, not image_.
class cli_image_commands_test : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The process number and the test's name together keep tests that run at the same time in
        // separate processes out of each other's files.
        dir_ = fs::temp_directory_path() /
               ("rq417_cli_image_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut off leaves its directory behind, and process numbers come round
        // again; clearing first means that an old output file cannot make an "is written" check
        // pass.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        image_ = programmed_image();
        write_all(path("radio.ewd"), ewd_text(image_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Only builds a name and creates nothing, so the same call serves for inputs, for outputs and
    // for files and devices that are meant to be missing.
    std::string path(const char *name) const { return (dir_ / name).string(); }

    fs::path dir_;
    eep image_{};
};

// The whole output is held against dump_text, and one line is also spelled out, so that a change
// of wording inside dump_text itself is noticed too.
TEST_F(cli_image_commands_test, dump_prints_the_catalogue_as_text_or_json)
{
    const run_result text = run({"dump", path("radio.ewd")});
    EXPECT_EQ(text.status, cli::exit_ok) << text.err;
    EXPECT_EQ(text.out, dump_text(image_));
    EXPECT_NE(text.out.find("bank 1 use mode: Used DUP\n"), std::string::npos);

    const run_result json = run({"dump", "--json", path("radio.ewd")});
    EXPECT_EQ(json.status, cli::exit_ok) << json.err;
    // Parsing first proves that the output is one JSON document with nothing printed around it.
    // Banks and channels are keyed by strings, the channel padded to three digits, so "002" is
    // found where "2" would not be.
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["banks"]["5"]["channels"]["002"]["receive_frequency"], "438.5250");
}

// The error text is compared whole, so an added line or a second report of the same fault fails
// the test. Standard output has to stay empty, because a script may be reading a dump from it.
TEST_F(cli_image_commands_test, dump_errors_and_their_statuses)
{
    write_all(path("bad.ewd"), "GW418:EEPROM(24LC32/Microchip)\r\n0000:FF\r\n");
    struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"dump", path("missing.ewd")},
         cli::exit_file_error,
         "rq417: dump: " + path("missing.ewd") + ": cannot read: No such file or directory\n"},
        {{"dump", path("bad.ewd")}, cli::exit_file_error,
         path("bad.ewd") + ":2: 2 hex digits where 32 were expected\nrq417: dump: " +
             path("bad.ewd") + ": not read: not a whole channel table file (.EWD)\n"},
        {{"dump"}, cli::exit_usage, "rq417: dump: give either a channel table FILE or --port DEV\n"},
        {{"dump", path("radio.ewd"), "--port", "/dev/null"},
         cli::exit_usage,
         "rq417: dump: give either a channel table FILE or --port DEV\n"},
    };
    for (const auto &c : cases) {
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // A radio that cannot be read: the transfer status and the reader's message.
    const run_result radio = run({"dump", "--port", path("no-such-tty")});
    // rfind with a start of 0 can match at the very beginning and nowhere else, so the comparison
    // with 0 is a test for a prefix. The end of the message is left open, since it comes from the
    // attempt to open the device.
    EXPECT_EQ(radio.status, cli::exit_transfer_failed);
    // The read's progress comes first on standard error, as read shows it, then the message.
    EXPECT_EQ(radio.err.rfind(path("no-such-tty") + ": read\nrq417: dump: " + path("no-such-tty") +
                                  ": ",
                              0),
              0u)
        << radio.err;
    EXPECT_EQ(radio.out, "");
}

// A damaged data line is refused by every command that reads a channel table file, naming the
// file, the line and the fault, and nothing is written.
TEST_F(cli_image_commands_test, a_damaged_file_is_refused_with_its_line_by_every_command)
{
    std::string text = ewd_text(image_);
    text.replace(text.find("\r\n0020:") + 7, 2, "GG"); // line 4
    write_all(path("damaged.ewd"), text);
    write_all(path("channels.csv"), "Location,Frequency\n1,146.52\n");
    const std::string said = path("damaged.ewd") + ":4: 'G' at column 6 is not a hex digit\n";
    // The damaged file is given in each role an image can have: the one input, the second side of
    // a diff, and the base of an import whose CSV is good. The position of --json after the file
    // is covered on the way.
    struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"dump", path("damaged.ewd")}, cli::exit_file_error},
        {{"dump", path("damaged.ewd"), "--json"}, cli::exit_file_error},
        {{"diff", path("radio.ewd"), path("damaged.ewd")}, 2}, // diff's trouble, as diff(1)
        {{"export", path("damaged.ewd")}, cli::exit_file_error},
        {{"import", path("channels.csv"), "--into", path("damaged.ewd"), "-o", path("out.ewd")},
         cli::exit_file_error},
    };
    for (const auto &c : cases) {
        // The command's name is taken from args[0] when the expected text is built, so one
        // comparison fits the whole table.
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        // The line's fault, then the command's own line.
        EXPECT_EQ(r.err, said + "rq417: " + c.args[0] + ": " + path("damaged.ewd") +
                             ": not read: not a whole channel table file (.EWD)\n")
            << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
    }
    // The import is the one case with an output file. Its base could not be read, so not even an
    // empty out.ewd may be left.
    EXPECT_FALSE(fs::exists(path("out.ewd")));
}

TEST_F(cli_image_commands_test, diff_exit_statuses_are_those_of_diff)
{
    eep changed = image_;
    fsave(changed.B_CH[0][5].RXF, "145.5250");
    // This byte belongs to no named setting, so diff reports it by its address, 0x007, with the
    // raw values FF and 00. It comes after the channel's line although its address is low: named
    // settings are listed first in this output.
    changed.dum1[1] = 0x00;
    write_all(path("changed.ewd"), ewd_text(changed));
    // A second file with the same content, so that "no difference" is the outcome of comparing two
    // files and not one file with itself.
    write_all(path("copy.ewd"), ewd_text(image_));

    const run_result same = run({"diff", path("radio.ewd"), path("copy.ewd")});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");

    const run_result differ = run({"diff", path("radio.ewd"), path("changed.ewd")});
    EXPECT_EQ(differ.status, 1);
    EXPECT_EQ(differ.out, "bank 1 channel 005 receive frequency: 145.5000 -> 145.5250\n"
                          "byte 0x007: FF -> 00\n");
    const run_result reverse = run({"diff", path("changed.ewd"), path("radio.ewd")});
    EXPECT_EQ(reverse.out, "bank 1 channel 005 receive frequency: 145.5250 -> 145.5000\n"
                           "byte 0x007: 00 -> FF\n");

    // Anything that keeps the comparison from being made has to end in 2: an unreadable file, too
    // few or too many images, a radio that does not answer. A script can then tell trouble from 1,
    // which means that the images differ.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"diff", path("radio.ewd"), path("missing.ewd")},
             {"diff", path("radio.ewd")},
             {"diff", path("radio.ewd"), path("copy.ewd"), path("changed.ewd")},
             {"diff", "--port", path("no-such-tty"), path("radio.ewd")},
         }) {
        const run_result r = run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
    }

    // A radio stands where --port is given: the first image that cannot be read is named.
    const std::string tty = path("no-such-tty");
    // Neither image can be read here, so the message shows which one was tried first. In the
    // second order the text is compared whole: with the file missing, not even the progress line
    // of the radio is printed.
    const run_result port_first = run({"diff", "--port", tty, path("missing.ewd")});
    EXPECT_EQ(port_first.err.rfind(tty + ": read\nrq417: diff: " + tty + ": ", 0), 0u)
        << port_first.err;
    const run_result port_second = run({"diff", path("missing.ewd"), "--port", tty});
    EXPECT_EQ(port_second.err,
              "rq417: diff: " + path("missing.ewd") + ": cannot read: No such file or directory\n");
}

TEST_F(cli_image_commands_test, export_writes_the_csv_to_a_file_or_standard_output)
{
    std::string expected;
    std::vector<csv_problem> problems;
    // An ASSERT, because the comparisons below would mean nothing if the expected text could not
    // be made from a good image.
    ASSERT_TRUE(export_csv(image_, expected, problems));

    const run_result to_file = run({"export", path("radio.ewd"), "-o", path("channels.csv")});
    EXPECT_EQ(to_file.status, cli::exit_ok) << to_file.err;
    EXPECT_EQ(read_all(path("channels.csv")), expected);

    const run_result to_stdout = run({"export", path("radio.ewd")});
    EXPECT_EQ(to_stdout.status, cli::exit_ok);
    EXPECT_EQ(to_stdout.out, expected);

    eep bad = image_;
    // Frequencies are stored as decimal digits, two to a byte, and the A of 0xA5 is not one. Such
    // a channel cannot be written as a number, so the export has to refuse it instead of printing
    // something made up.
    bad.B_CH[0][5].RXF[1] = 0xA5;
    write_all(path("bad.ewd"), ewd_text(bad));
    // The refusal ends with no bad.csv at all, so a user cannot mistake a part of the list for the
    // whole.
    const run_result refused = run({"export", path("bad.ewd"), "-o", path("bad.csv")});
    EXPECT_EQ(refused.status, cli::exit_file_error);
    EXPECT_EQ(refused.err, "rq417: export: " + path("bad.ewd") +
                               ": bank 1 channel 005: its receive frequency bytes are not "
                               "decimal digits\n"
                               "rq417: export: nothing written: these channels have no CSV "
                               "form\n");
    EXPECT_FALSE(fs::exists(path("bad.csv")));
}

TEST_F(cli_image_commands_test, import_writes_a_new_image_only_when_every_row_passes)
{
    // Export then import into the same file gives the same bytes.
    ASSERT_EQ(run({"export", path("radio.ewd"), "-o", path("channels.csv")}).status, 0);
    const run_result back =
        run({"import", path("channels.csv"), "--into", path("radio.ewd"), "-o", path("out.ewd")});
    EXPECT_EQ(back.status, cli::exit_ok) << back.err;
    EXPECT_EQ(read_all(path("out.ewd")), read_all(path("radio.ewd")));

    // Location 106 is bank 1, channel 006: the first digit is the bank and the other two are the
    // channel. With no Duplex the transmit frequency becomes the same as the receive frequency, as
    // the expected image below spells out.
    write_all(path("new.csv"), "Location,Frequency,Duplex,Offset\n106,146.52,,\n");
    const run_result added =
        run({"import", path("new.csv"), "--into", path("radio.ewd"), "-o", path("added.ewd")});
    EXPECT_EQ(added.status, cli::exit_ok) << added.err;
    // Starting from image_ also checks what the import must leave alone: a change to another
    // channel or setting would show as a difference in the bytes.
    eep expected = image_;
    fsave(expected.B_CH[0][6].RXF, "146.5200");
    fsave(expected.B_CH[0][6].TXF, "146.5200");
    expected.BANK1_FLG[6] = 1;
    EXPECT_EQ(read_all(path("added.ewd")), ewd_text(expected));

    // The first row, 107, has nothing wrong with it. It is there to show that one bad row holds
    // back the good ones too.
    write_all(path("bad.csv"), "Location,Frequency,Duplex,Offset\n"
                               "107,146.52,,\n"
                               "205,145.5,,\n"
                               "108,145.5,off,\n");
    const run_result refused =
        run({"import", path("bad.csv"), "--into", path("radio.ewd"), "-o", path("refused.ewd")});
    EXPECT_EQ(refused.status, cli::exit_file_error);
    // The three problems are the three lines printed before the summary: two about rows and one
    // about bank 2. The Duplex row is the one --skip-unsupported could leave out; the row for 205
    // needs its bank turned on instead, which is why the message gives the command for that.
    EXPECT_EQ(refused.err, path("bad.csv") + ":3: Location 205: bank 2 is not in use\n" +
                               path("bad.csv") +
                               ":4: Duplex \"off\": the radio cannot switch transmit off\n"
                               "rq417: import: bank 2 is not in use: turn it on with: printf "
                               "'bank 2 use mode: Used DUP\\n' | rq417 load - --into " +
                               path("radio.ewd") + " -o " + path("radio.ewd") +
                               " --force (or in the screen program: Bank data, Bank2, Used SMP "
                               "or Used DUP, F10, then save); then import again\n"
                               "rq417: import: nothing written: 3 problems, 1 of them a row that "
                               "cannot be placed, which --skip-unsupported leaves out\n");
    EXPECT_FALSE(fs::exists(path("refused.ewd")));

    // --into and -o are needed.
    EXPECT_EQ(run({"import", path("new.csv"), "-o", path("x.ewd")}).status, cli::exit_usage);
    // The base is given here and the output is not, the reverse of the call before, so neither of
    // the two options can stand in for the other.
    EXPECT_EQ(run({"import", path("new.csv"), "--into", path("radio.ewd")}).status,
              cli::exit_usage);
    EXPECT_FALSE(fs::exists(path("x.ewd")));
}

TEST_F(cli_image_commands_test, import_bank_and_skip_unsupported)
{
    // A list as CHIRP writes it, numbered from 1, with a comment line and rows the radio cannot
    // hold: a PMR446 channel (6.25 kHz) and a DTCS channel.
    write_all(path("list.csv"),
              "# club list\r\n"
              "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
              "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,"
              "RPT2CALL,DVCODE\r\n"
              "1,CALL,145.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,50W,,,,,\r\n"
              "2,PMR1,446.006250,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,6.25,,0.5W,,,,,\r\n"
              "3,DCS,145.600000,,0.000000,DTCS,88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,50W,,,,,"
              "\r\n"
              "4,REP,438.500000,+,7.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,12.50,,50W,,,,,"
              "\r\n");
    const std::string list = path("list.csv");

    // By Location, as without --bank: the rows say once what to give.
    const run_result by_location =
        run({"import", list, "--into", path("radio.ewd"), "-o", path("a.ewd")});
    EXPECT_EQ(by_location.status, cli::exit_file_error);
    // Four rows fail for the same reason, so they are gathered into one message that names the
    // first and counts the rest. The summary then says "1 problem", not 4.
    EXPECT_EQ(by_location.err,
              list + ":3: Location \"1\" is not a channel (100-119, 200-219, 300-319, 400-409, "
                     "500-509), nor are those of 3 more rows (lines 4 to 6): to place the rows "
                     "into banks in file order, give --bank (e.g. --bank 1,2,3)\n"
                     "rq417: import: nothing written: 1 problem\n");

    // Bank 5 is in use; with --bank 1 only, bank 1 has channel 005 in use, which is taken too.
    const run_result refused =
        run({"import", list, "--into", path("radio.ewd"), "-o", path("b.ewd"), "--bank", "5"});
    EXPECT_EQ(refused.status, cli::exit_file_error);
    // 446.006250 MHz is 446006.25 kHz, which is no whole number of the steps named in the message.
    // The import refuses it and does not quietly round to 446.006000. Both refused rows are
    // reported in one go, so a user need not repeat the import to find the second.
    EXPECT_EQ(refused.err, list +
                               ":4: Frequency \"446.006250\" is not one the radio holds (1 kHz "
                               "steps; it would show 446.006000)\n" +
                               list +
                               ":5: Tone \"DTCS\": the radio has no DTCS, only CTCSS "
                               "tones\n"
                               "rq417: import: nothing written: 2 rows that cannot be placed; "
                               "--skip-unsupported leaves them out\n");
    EXPECT_FALSE(fs::exists(path("b.ewd")));

    const run_result placed = run({"import", list, "--into", path("radio.ewd"), "-o", path("c.ewd"),
                                   "--bank", "5", "--skip-unsupported"});
    EXPECT_EQ(placed.status, cli::exit_ok);
    EXPECT_EQ(placed.err, list +
                              ":4: Frequency \"446.006250\" is not one the radio holds (1 kHz "
                              "steps; it would show 446.006000)\n" +
                              list +
                              ":5: Tone \"DTCS\": the radio has no DTCS, only CTCSS "
                              "tones\n"
                              "rq417: import: " +
                              path("c.ewd") +
                              " written: 2 rows placed (bank 5 channels 000-001), 2 left out\n");
    // Channel 002 is in use in the base image and lies after the two placed rows. Without
    // --replace it has to stay as it was, and copying image_ here checks that.
    eep expected = image_;
    // Both frequencies lie on both rasters; the TStep of 12.50 kHz chooses 6.25.
    fsave(expected.B5_CH[0].VHF, "145.5000");
    offsave(expected.B5_CH[0].OFFSET, "00.0000");
    expected.B5_CH[0].RCV_REF = 1;
    expected.BANK5_FLG[0] = 1;
    // The CSV's "+" becomes SHIFT 1 and its 7.600000 the stored offset. The tone comes from
    // rToneFreq, 100.0, and not from the 88.5 beside it in cToneFreq, because the Tone column says
    // "Tone".
    fsave(expected.B5_CH[1].VHF, "438.5000");
    offsave(expected.B5_CH[1].OFFSET, "07.6000");
    expected.B5_CH[1].TRN_TS = 0x8C;
    expected.B5_CH[1].RCV_REF = 1;
    expected.B5_CH[1].SHIFT = 1;
    expected.BANK5_FLG[1] = 1;
    EXPECT_EQ(read_all(path("c.ewd")), ewd_text(expected));

    // Banks that cannot take the rows, and the last bank a list fits into.
    const run_result off = run({"import", list, "--into", path("radio.ewd"), "-o", path("d.ewd"),
                                "--bank", "2,5", "--skip-unsupported"});
    // Bank 2 comes first in the list, so the rows would go there. Bank 5 has room for them, but
    // the import does not pass over a bank the user named; it stops and writes nothing.
    EXPECT_EQ(off.status, cli::exit_file_error);
    EXPECT_EQ(off.err, "rq417: import: bank 2 is not in use: turn it on with: printf 'bank 2 "
                       "use mode: Used DUP\\n' | rq417 load - --into " +
                           path("radio.ewd") + " -o " + path("radio.ewd") +
                           " --force (or in the screen program: Bank data, Bank2, Used SMP or "
                           "Used DUP, F10, then save); then import again\n"
                           "rq417: import: nothing written: 1 problem\n");
    EXPECT_FALSE(fs::exists(path("d.ewd")));
}

// Status and output follow diff: 0 with no output when there is nothing to report, exit_differ
// with one line for each finding, and 2 when the image could not be looked at.
TEST_F(cli_image_commands_test, check_lists_the_findings_and_exits_as_diff)
{
    const run_result clean = run({"check", path("radio.ewd")});
    EXPECT_EQ(clean.status, cli::exit_ok) << clean.err;
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");

    // Three faults of different kinds in three banks, so the expected text also fixes the order in
    // which findings come. For the first, 144887.5 kHz / 5 = 28977.5, which is off the raster,
    // while 144887.5 / 6.25 = 23182 exactly, hence "reference 6.25 fits".
    eep odd = image_;
    fsave(odd.B_CH[0][5].TXF, "144.8875"); // 6.25 kHz raster, 5.00 reference
    // 0x80 turns encode on, and 45 is a number the tone list does not have. The finding mentions
    // both, as the message shows: the tone is unknown and it is switched on.
    odd.B5_CH[2].TRN_TS = 0x80 | 45;
    odd.BANK2_FLG[7] = 1; // bank 2 is not in use
    write_all(path("odd.ewd"), ewd_text(odd));
    // The same image as a text dump. check has to take either form and find the same things, so
    // nothing that matters to it may be lost on the way through the text.
    write_all(path("odd.txt"), dump_text(odd));
    const std::string expected =
        "bank 1 channel 005 transmit frequency: 144.8875 is not on the 5.00 kHz raster: "
        "reference 6.25 fits\n"
        "bank 2 channel 007 in use: yes, but bank 2 is not in use: the radio does not offer the "
        "channel\n"
        "bank 5 channel 002 transmit tone: ?45 names no tone of the tone list, and encode is on\n";
    for (const char *name : {"odd.ewd", "odd.txt"}) {
        const run_result found = run({"check", path(name)});
        EXPECT_EQ(found.status, cli::exit_differ) << name << found.err;
        EXPECT_EQ(found.out, expected) << name;
    }

    struct {
        std::vector<std::string> args;
        std::string err;
    } trouble[] = {
        {{"check"}, "rq417: check: give either an image FILE or --port DEV\n"},
        {{"check", path("radio.ewd"), "--port", "/dev/null"},
         "rq417: check: give either an image FILE or --port DEV\n"},
        {{"check", path("none.ewd")},
         "rq417: check: " + path("none.ewd") + ": cannot read: No such file or directory\n"},
    };
    for (const auto &t : trouble) {
        const run_result r = run(t.args);
        EXPECT_EQ(r.status, 2) << t.err;
        EXPECT_EQ(r.err, t.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(cli_image_commands_test, bank_lists_that_name_no_banks_are_usage_errors)
{
    // There is no Location column, so --bank alone decides where the row goes and the cases below
    // depend on nothing else.
    write_all(path("list.csv"), "Frequency\n145.5\n");
    // A null err means that the message is not compared whole. In "1,6,1" both the 6 and the
    // repeated 1 are wrong; the expected text names the 6, the fault met first from the left.
    struct {
        const char *banks;
        int status;
        const char *err;
    } cases[] = {
        {"6", cli::exit_usage, "--bank 6: there is no bank 6: the banks are 1 to 5"},
        {"0", cli::exit_usage, "--bank 0: there is no bank 0: the banks are 1 to 5"},
        {"1,1", cli::exit_usage, "--bank 1,1: bank 1 is given twice"},
        {"1,6,1", cli::exit_usage, "--bank 1,6,1: there is no bank 6: the banks are 1 to 5"},
        {"1-3", cli::exit_usage,
         "--bank 1-3: give bank numbers separated by commas, e.g. --bank 1,2,3"},
        {"x", cli::exit_usage,
         "--bank x: give bank numbers separated by commas, e.g. --bank 1,2,3"},
        {"1,,2", cli::exit_usage,
         "--bank 1,,2: give bank numbers separated by commas, e.g. --bank 1,2,3"},
        {"", cli::exit_usage, "--bank : give bank numbers separated by commas, e.g. --bank 1,2,3"},
        {"5", cli::exit_ok, nullptr},
        {"1,5", cli::exit_ok, nullptr},
        // Bank 2 is not in use: the list is fine, the image is not.
        {"2", cli::exit_file_error, nullptr},
    };
    for (const auto &c : cases) {
        // The cases share one output name. Removing the file first makes its existence below say
        // something about this run and not about an earlier case that succeeded.
        fs::remove(path("out.ewd"));
        const run_result r = run({"import", path("list.csv"), "--into", path("radio.ewd"), "-o",
                                  path("out.ewd"), "--bank", c.banks});
        EXPECT_EQ(r.status, c.status) << c.banks << r.err;
        if (c.err != nullptr) {
            EXPECT_EQ(r.err, "rq417: import: " + std::string(c.err) + "\n");
        }
        EXPECT_EQ(fs::exists(path("out.ewd")), c.status == cli::exit_ok) << c.banks;
        // The list was well formed but the image does not fit it, so this is an error of the file
        // and not of usage. The message has to contain the command that turns the bank on, with
        // the user's own file name in it.
        if (c.status == cli::exit_file_error) {
            EXPECT_NE(r.err.find("printf 'bank 2 use mode: Used DUP\\n' | rq417 load - --into " +
                                 path("radio.ewd")),
                      std::string::npos)
                << r.err;
        }
    }
    const run_result replace = run({"import", path("list.csv"), "--into", path("radio.ewd"), "-o",
                                    path("out.ewd"), "--replace"});
    EXPECT_EQ(replace.status, cli::exit_usage);
    EXPECT_EQ(replace.err,
              "rq417: import: --replace frees the channels of the banks of --bank that "
              "the list does not reach: give --bank too\n");
}

TEST_F(cli_image_commands_test, import_counts_nfm_rows_names_what_check_finds_and_what_it_frees)
{
    // Bank 5 holds channel 002 (438.525 MHz); the list is shorter.
    write_all(path("list.csv"), "Frequency,Duplex,Offset,Mode,Comment\n"
                                "145.5125,,,NFM,RxRef=5.00\n"
                                "145.5,,,nfm,\n"
                                "145.5125,,,FM,RxRef=5.00\n"
                                "0,,,FM,\n");
    // The three real rows fill channels 000 to 002, and the second "nfm" in small letters is
    // counted with the first. The row with frequency 0 takes no channel and is the "1 left out".
    const run_result r = run({"import", path("list.csv"), "--into", path("radio.ewd"), "-o",
                              path("out.ewd"), "--bank", "5", "--replace"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    const std::string list = path("list.csv");
    const std::string raster = "bank 5 channel 000 receive frequency: 145.5125 is not on the 5.00 "
                               "kHz raster: reference 6.25 fits";
    EXPECT_EQ(r.err, list + ":5: Frequency \"0\": an empty memory, skipped as CHIRP skips it\n" +
                         list + ":2: " + raster + "\n" + list +
                         ":4: bank 5 channel 002 receive frequency: 145.5125 is not on the 5.00 "
                         "kHz raster: reference 6.25 fits\n" +
                         list +
                         ":4: bank 5 channel 002: the same channel as channel 000 of the bank\n"
                         "rq417: import: " +
                         path("out.ewd") +
                         " written: 3 rows placed (bank 5 channels 000-002), 2 NFM rows placed as "
                         "FM, 1 left out\n");
    // With --replace the channels after the list become free; channel 002 was in use and is
    // taken by the list, so none was freed here. A shorter list frees it.
    write_all(path("short.csv"), "Frequency\n145.5\n");
    const run_result shorter = run({"import", path("short.csv"), "--into", path("radio.ewd"), "-o",
                                    path("short.ewd"), "--bank", "5", "--replace"});
    EXPECT_EQ(shorter.status, cli::exit_ok) << shorter.err;
    EXPECT_EQ(shorter.err, "rq417: import: " + path("short.ewd") +
                               " written: 1 row placed (bank 5 channel 000), 1 channel freed "
                               "(bank 5 channel 002)\n");
    eep freed{};
    ASSERT_TRUE(parse_ewd(read_all(path("short.ewd")), freed));
    // Freeing a channel clears its mark and leaves its data. The offset 07.6000 is stored as the
    // digits 07, 60, 00, so byte 1 is still 0x60 after the channel has been freed.
    EXPECT_EQ(freed.BANK5_FLG[2], 0);
    EXPECT_EQ(freed.B5_CH[2].OFFSET[1], 0x60);
}

TEST_F(cli_image_commands_test, a_club_list_imported_into_a_radios_banks_then_checks_clean)
{
    eep radio = image_;
    radio.BANK2_INF = radio.BANK3_INF = 0x03; // repeaters go into banks "Used DUP"
    // The list is long enough to need three banks, so the two that image_ does not have in use are
    // turned on above, and the limits are set before the file is written.
    set_radio_limits(radio);
    write_all(path("radio.ewd"), ewd_text(radio));
    // This list is read from the source tree and not written by the test, so the counts below
    // change when that file does. They add up as 20 + 20 + 1 = 41 rows, because a bank here takes
    // 20 channels.
    const std::string list = std::string(RQ417_SOURCE_DIR) + "/tests/data/club_repeaters.csv";
    const run_result r = run({"import", list, "--into", path("radio.ewd"), "-o", path("club.ewd"),
                              "--bank", "1,2,3", "--skip-unsupported", "--replace"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_NE(r.err.find("rq417: import: " + path("club.ewd") +
                         " written: 41 rows placed (bank 1 channels 000-019, bank 2 channels "
                         "000-019, bank 3 channel 000), 6 NFM rows placed as FM, 19 left out\n"),
              std::string::npos)
        << r.err;
    // The last step ties the two commands together: what the import placed must give check nothing
    // to find.
    const run_result checked = run({"check", path("club.ewd")});
    EXPECT_EQ(checked.status, cli::exit_ok) << checked.out;
    EXPECT_EQ(checked.out, "");
}

// ---------------------------------------------------------------------------------------------
// The real program

// Runs the program with the arguments: its status, output and errors.
// Runs the real program; its standard output goes to `out_path` when given.
run_result run_program(const fs::path &dir, const std::vector<std::string> &arguments,
                       const char *out_path = nullptr)
{
    // The program's own path comes first, as its argv[0]. The pointers below are taken once this
    // vector is complete; adding to it later could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> args = {RQ417_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : args) {
        argv.push_back(a.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const std::string out = out_path != nullptr ? out_path : (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    // The output goes into files and not pipes, so the program can print as much as it likes while
    // this side just waits. Standard input is /dev/null, so a command that reads it gets the end
    // of input at once instead of waiting for a terminal. O_TRUNC lets repeated runs in one test
    // use the same two files.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    run_result r{-1, "", ""};
    // If the program cannot be started, the status stays -1 and no status check passes by
    // accident.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program ended by a signal gives 128 plus the signal's number, as a shell reports it,
        // so a crash is not mistaken for one of the program's own small statuses.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // A given out_path is not read back: it may be a device such as /dev/full, which hands out
    // bytes without end.
    r.out = out_path != nullptr ? "" : read_all(out);
    r.err = read_all(err);
    return r;
}

// Adds virtual radios to the directory and image of the base fixture, and runs the real binary
// instead of the commands in this process. The radios a test starts are kept in sims_ until
// TearDown, so a device name stays usable for the whole test.
class cli_image_program_test : public cli_image_commands_test
{
  protected:
    // A virtual radio holding `memory`; returns its device.
    std::string radio(const eep &memory)
    {
        // The number of radios started so far goes into the file names, so a second radio in the
        // same test does not overwrite the image or the log of the first.
        const std::string n = std::to_string(sims_.size());
        write_all(path(("sim" + n + ".ewd").c_str()), ewd_text(memory));
        const std::vector<std::string> args = {"--load", path(("sim" + n + ".ewd").c_str())};
        sims_.push_back(std::make_unique<sim_process>(RQ417_SIM_BINARY, args,
                                                      path(("sim" + n + ".log").c_str())));
        // An EXPECT, because googletest's ASSERT macros work only in functions that return void
        // and this one returns the device name.
        EXPECT_FALSE(sims_.back()->path().empty()) << "the virtual radio printed no device";
        return sims_.back()->path();
    }
    void TearDown() override
    {
        // The virtual radios go first, as their image and log files lie in the directory that the
        // base class removes next.
        sims_.clear();
        cli_image_commands_test::TearDown();
    }
    run_result program(const std::vector<std::string> &args) { return run_program(dir_, args); }

    std::vector<std::unique_ptr<sim_process>> sims_;
};

TEST_F(cli_image_program_test, dump_of_a_file_and_of_a_radio)
{
    const run_result text = program({"dump", path("radio.ewd")});
    EXPECT_EQ(text.status, cli::exit_ok) << text.err;
    EXPECT_EQ(text.out, dump_text(image_));

    // The device is started with the same image that the file holds, so the dump of the radio can
    // be compared with dump_json of image_ and a fault in the transfer would show as a difference.
    const std::string device = radio(image_);
    const run_result json =
        program({"--trace", path("trace.txt"), "dump", "--json", "--port", device});
    // --trace belongs to the program and stands before the command, while --json and --port belong
    // to dump.
    EXPECT_EQ(json.status, cli::exit_ok) << json.err;
    EXPECT_EQ(json.out, dump_json(image_));
    // The read's progress is on standard error, as read shows it; standard output is the dump.
    EXPECT_EQ(json.err, device + ": read\n");
    EXPECT_NE(read_all(path("trace.txt")).find("RX"), std::string::npos);

    const run_result missing = program({"dump", "--port", path("no-such-tty")});
    EXPECT_EQ(missing.status, cli::exit_transfer_failed);
    EXPECT_NE(missing.err.find("rq417: dump: " + path("no-such-tty") + ": Cannot open"),
              std::string::npos)
        << missing.err;

    const run_result usage = program({"dump", path("radio.ewd"), "--bogus"});
    EXPECT_EQ(usage.status, cli::exit_usage);
}

TEST_F(cli_image_program_test, diff_of_a_radio_and_a_file_in_either_order)
{
    eep meant = image_;
    // Bank 5 channel 002 has SHIFT 1 in image_, so the radio and the file differ in this one
    // setting and the expected output is a single line.
    meant.B5_CH[2].SHIFT = 0;
    write_all(path("meant.ewd"), ewd_text(meant));
    const std::string device = radio(image_);

    const run_result radio_first = program({"diff", "--port", device, path("meant.ewd")});
    EXPECT_EQ(radio_first.status, 1) << radio_first.err;
    EXPECT_EQ(radio_first.out, "bank 5 channel 002 shift: + -> -\n");
    EXPECT_EQ(radio_first.err, device + ": read\n");
    // The place of --port on the line decides which side the radio is on, so the same difference
    // now reads from - to +.
    const run_result file_first = program({"diff", path("meant.ewd"), "--port", device});
    EXPECT_EQ(file_first.status, 1) << file_first.err;
    EXPECT_EQ(file_first.out, "bank 5 channel 002 shift: - -> +\n");
    const run_result same = program({"diff", path("radio.ewd"), "--port", device});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // One image alone, two radios and an unknown option: even the parser's own refusal has to come
    // out as 2 for diff in the real program.
    EXPECT_EQ(program({"diff", path("radio.ewd")}).status, 2);
    EXPECT_EQ(program({"diff", "--port", device, "--port", device}).status, 2);
    EXPECT_EQ(program({"diff", "--bogus", path("radio.ewd"), path("meant.ewd")}).status, 2);
}

TEST_F(cli_image_program_test, export_then_import_gives_the_same_file)
{
    const run_result exported = program({"export", path("radio.ewd"), "-o", path("channels.csv")});
    EXPECT_EQ(exported.status, cli::exit_ok) << exported.err;
    const run_result imported = program(
        {"import", path("channels.csv"), "--into", path("radio.ewd"), "-o", path("out.ewd")});
    EXPECT_EQ(imported.status, cli::exit_ok) << imported.err;
    EXPECT_EQ(read_all(path("out.ewd")), read_all(path("radio.ewd")));

    write_all(path("bad.csv"), "Location,Frequency,Tone\r\n101,145.5,DTCS\r\n");
    // Location 101 is a channel of a bank in use and the frequency is good, so the tone is the one
    // reason left for the refusal.
    const run_result refused =
        program({"import", path("bad.csv"), "--into", path("radio.ewd"), "-o", path("bad.ewd")});
    EXPECT_EQ(refused.status, cli::exit_file_error);
    EXPECT_EQ(refused.err, path("bad.csv") +
                               ":2: Tone \"DTCS\": the radio has no DTCS, only CTCSS tones\n"
                               "rq417: import: nothing written: 1 row that cannot be placed; "
                               "--skip-unsupported leaves it out\n");
    EXPECT_FALSE(fs::exists(path("bad.ewd")));
}

TEST_F(cli_image_program_test, check_of_a_radio_reads_it_and_names_its_findings)
{
    eep memory = image_;
    // The receive frequency alone is changed, yet two findings follow. The transmit frequency is
    // worked out from it: 438.5125 + 7.6000 = 446.1125, and both end in half a kHz, which a 5 kHz
    // raster cannot hold but a 6.25 kHz one can.
    fsave(memory.B5_CH[2].VHF, "438.5125"); // 6.25 kHz raster, 5.00 reference
    const run_result r = program({"check", "--port", radio(memory)});
    EXPECT_EQ(r.status, cli::exit_differ) << r.err;
    EXPECT_EQ(r.out,
              "bank 5 channel 002 receive frequency: 438.5125 is not on the 5.00 kHz raster: "
              "reference 6.25 fits\n"
              "bank 5 channel 002 offset: the transmit frequency 438.5125 + 07.6000 = "
              "446.1125 is not on the 5.00 kHz raster: reference 6.25 fits\n");
    // A second radio with the unchanged image: the findings above came from the changed frequency
    // and not from reading over the wire.
    const run_result clean = program({"check", "--port", radio(image_)});
    EXPECT_EQ(clean.status, cli::exit_ok) << clean.err;
    EXPECT_EQ(clean.out, "");
    const run_result none = program({"check", "--port", path("no-such-port")});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.rfind("rq417: check: " + path("no-such-port") + ": ", 0), 0u) << none.err;
}

// Output that cannot be written (a full disk, here /dev/full) is an error, never a silent
// success.
TEST_F(cli_image_program_test, standard_output_on_a_full_disk_is_an_error)
{
    // Writes to /dev/full fail with "No space left on device". The status is the one each command
    // uses for trouble, which for diff and check is 2, so lost output cannot be taken for "no
    // differences" or "no findings".
    struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"dump", path("radio.ewd")}, cli::exit_file_error},
        {{"export", path("radio.ewd")}, cli::exit_file_error},
        {{"diff", path("radio.ewd"), path("radio.ewd")}, 2},
        {{"check", path("other.ewd")}, 2},
    };
    // Bytes of zeros: every bank off, so check finds no channel to name; one in use is.
    eep other{};
    // check has to have something to print, or no write could fail: a channel marked in use in a
    // bank that is off is a finding.
    other.BANK1_FLG[0] = 1;
    write_all(path("other.ewd"), ewd_text(other));
    // Not a const reference, because the diff case gets its second file here.
    for (auto &c : cases) {
        if (c.args[0] == "diff") {
            c.args[2] = path("other.ewd"); // some differences to print
        }
        const run_result r = run_program(dir_, c.args, "/dev/full");
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, "rq417: " + c.args[0] +
                             ": standard output: cannot write: No space left on device\n");
    }
}

} // namespace

// A list of `rows` simplex rows 146.000, 146.025, ... MHz with all of CHIRP's columns.
std::string simplex_list(int rows)
{
    std::string text = "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
                       "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Comment,URCALL,"
                       "RPT1CALL,RPT2CALL,DVCODE\r\n";
    for (int k = 0; k < rows; ++k) {
        // snprintf keeps to the size of the buffer and would cut a longer row short. The rows made
        // here, with small numbers and fixed columns, fit well within it.
        char row[160];
        std::snprintf(row, sizeof row,
                      "%d,S%d,%.6f,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,\r\n", k,
                      k, 146.0 + 0.025 * k);
        text += row;
    }
    // Row k is 146.0 + 0.025 * k MHz, so 25 rows run from 146.000 to 146.600 and no two are the
    // same channel. They lie on the 5 kHz raster, so check has no reason to name them.
    return text;
}

TEST_F(cli_image_program_test,
       import_needs_only_the_banks_it_fills_and_the_hint_frees_what_a_bank_off_holds)
{
    // Bank 2 is off and still holds three channels marked in use, one far down the bank.
    eep radio = image_;
    radio.BANK2_INF = 0x00;
    // Channel 15 lies beyond the five that the long list will reach in bank 2. If turning the bank
    // on brought it back, the last part of this test would find it.
    for (int channel : {0, 1, 15}) {
        fsave(radio.B_CH[1][channel].RXF, "446.0060");
        fsave(radio.B_CH[1][channel].TXF, "446.0060");
        radio.BANK2_FLG[channel] = 1;
    }
    write_all(path("radio.ewd"), ewd_text(radio));
    // A bank takes 20 channels, so 20 rows just fill bank 1, and 25 rows leave 5 for bank 2.
    write_all(path("short.csv"), simplex_list(20));
    write_all(path("long.csv"), simplex_list(25));

    // The rows fit bank 1: bank 2 is not needed and is left as it was.
    run_result r = program({"import", path("short.csv"), "--into", path("radio.ewd"), "-o",
                            path("a.ewd"), "--bank", "1,2"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // Bank 2 is named in --bank and is off, and that is no error as long as no row reaches it. The
    // summary names bank 1 alone.
    EXPECT_EQ(r.err, "rq417: import: " + path("a.ewd") +
                         " written: 20 rows placed (bank 1 channels 000-019)\n");

    // Five rows reach bank 2: refused, with what it holds and the line that frees it.
    r = program({"import", path("long.csv"), "--into", path("radio.ewd"), "-o", path("b.ewd"),
                 "--bank", "1,2"});
    EXPECT_EQ(r.status, cli::exit_file_error);
    const std::string hint = "rq417: import: bank 2 is not in use and holds 3 channels marked in "
                             "use, which turning it on brings back: turn it on with its channels "
                             "freed: printf 'bank 2 use mode: Used DUP\\nbank 2 channels blanked "
                             "by the editor: 000-019\\n' | rq417 load - --into " +
                             path("radio.ewd") + " -o " + path("radio.ewd") + " --force";
    // The text after the hint's command is not fixed here; the next check looks for the one part
    // of it that depends on --replace.
    EXPECT_EQ(r.err.rfind(hint, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(or turn it on alone and import with --replace, which frees the "
                         "channels of the bank the list does not reach)\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(path("b.ewd")));
    // With --replace given the hint does not offer it again.
    r = program({"import", path("long.csv"), "--into", path("radio.ewd"), "-o", path("b.ewd"),
                 "--bank", "1,2", "--replace"});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_EQ(r.err.find("import with --replace"), std::string::npos) << r.err;

    // The hint's own line (its printf text in a file), then the import: only the list's rows
    // are in bank 2 and check finds nothing.
    const std::size_t from = r.err.find("printf '") + 8;
    // Cuts out what stands between the quotes of the printf command in the message itself, so the
    // test follows the advice as printed and not a copy of it.
    std::string text = r.err.substr(from, r.err.find("' |", from) - from);
    // The message holds a backslash and an n where printf would make a line end. Each pass
    // replaces the first pair that is left, so the loop ends when none remains.
    for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) {
        text.replace(at, 2, "\n");
    }
    write_all(path("on.txt"), text);
    // The same file is base and output, as in the hint, so radio.ewd itself now has bank 2 turned
    // on with its old channels freed, and the import below starts from that.
    r = program(
        {"load", path("on.txt"), "--into", path("radio.ewd"), "-o", path("radio.ewd"), "--force"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    r = program({"import", path("long.csv"), "--into", path("radio.ewd"), "-o", path("b.ewd"),
                 "--bank", "1,2"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    eep b{};
    ASSERT_TRUE(parse_ewd(read_all(path("b.ewd")), b));
    // 25 rows less the 20 of bank 1 leave channels 0 to 4 in use. The old marks on 0 and 1 are
    // covered by new rows, and the one on 15 has to be gone.
    for (int channel = 0; channel < 20; ++channel) {
        EXPECT_EQ(b.BANK2_FLG[channel], channel < 5 ? 1 : 0) << channel;
    }
    r = program({"check", path("b.ewd")});
    EXPECT_EQ(r.status, cli::exit_ok) << r.out;
}

TEST_F(cli_image_commands_test, a_row_cut_short_is_named_and_skipped_on_request)
{
    // The last row ends after "-", before its offset and without a line end, as a file does when
    // its copying stopped half way. It has 4 cells, and the shift it asks for has no size.
    write_all(path("club.csv"), "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq\n"
                                "106,GB3AA,145.787500,-,0.600000,Tone,67.0\n"
                                "107,GB3BB,433.200000,+,1.600000,,88.5\n"
                                "108,GB3JJ,439.000000,-");
    run_result r =
        run({"import", path("club.csv"), "--into", path("radio.ewd"), "-o", path("club.ewd")});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_EQ(r.err, path("club.csv") +
                         ":4: the row has 4 cells and the header 7: a row cut short, not placed\n"
                         "rq417: import: nothing written: 1 row that cannot be placed; "
                         "--skip-unsupported leaves it out\n");
    EXPECT_FALSE(fs::exists(path("club.ewd")));
    r = run({"import", path("club.csv"), "--into", path("radio.ewd"), "-o", path("club.ewd"),
             "--skip-unsupported"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // The rows went to the channels in their Location column, so the summary gives no range of
    // channels as it does with --bank.
    EXPECT_EQ(r.err, path("club.csv") +
                         ":4: the row has 4 cells and the header 7: a row cut short, not placed\n"
                         "rq417: import: " +
                         path("club.ewd") + " written: 2 rows placed, 1 left out\n");
    eep club{};
    ASSERT_TRUE(parse_ewd(read_all(path("club.ewd")), club));
    // The cut row was for Location 108, which is bank 1 channel 008. Its mark must still be clear,
    // so no part of the row got in.
    EXPECT_EQ(club.BANK1_FLG[8], 0);
}

TEST_F(cli_image_commands_test, rows_placed_in_a_simplex_bank_with_a_shift_are_named)
{
    eep radio = image_;
    // Bank 1 is normally 0x03, "Used DUP", in this image; the change of mode is what makes a
    // shifted row worth a warning.
    radio.BANK1_INF = 0x02; // "Used SMP"
    write_all(path("radio.ewd"), ewd_text(radio));
    write_all(path("list.csv"), "Frequency,Duplex,Offset\n"
                                "145.500000,,0.000000\n"
                                "145.700000,-,0.600000\n");
    const run_result r = run({"import", path("list.csv"), "--into", path("radio.ewd"), "-o",
                              path("out.ewd"), "--bank", "1"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // 145.7000 - 0.6000 gives the 145.1000 in the message. The first row has no shift and is not
    // mentioned. This is a warning: both rows are placed and the status is that of success.
    EXPECT_EQ(r.err, path("list.csv") +
                         ":3: bank 1 channel 001 transmit frequency: 145.1000 differs from the "
                         "receive frequency 145.7000, but bank 1 is Used SMP (simplex): Used DUP "
                         "makes it a bank of repeaters\n"
                         "rq417: import: " +
                         path("out.ewd") + " written: 2 rows placed (bank 1 channels 000-001)\n");
}

TEST_F(cli_image_program_test, a_csv_list_where_an_image_belongs_is_named_with_the_import_line)
{
    const std::string list = path("list.csv");
    // The text begins with the UTF-8 byte order mark, as some spreadsheet programs write it, so
    // the list has to be recognised behind those three bytes. The L after them is no hex digit, so
    // the last escape ends where it should.
    write_all(list, "\xEF\xBB\xBFLocation,Name,Frequency\r\n101,A,145.5\r\n102,B,146.52\r\n");
    // The message is the same for each command apart from the prefix, and it puts the user's own
    // file name into the import line that would work.
    const std::string says = list + ": a CSV channel list, not an image: rq417 import " + list +
                             " --into IMAGE -o OUT brings its channels into an image\n";
    // write and verify name a device that does not exist, yet the expected status is that of a
    // file error and the text says nothing of the device: the file is judged first. In the import
    // case the same list is good as the source and wrong as the base.
    struct {
        std::vector<std::string> args;
        int status;
        std::string prefix;
    } cases[] = {
        {{"dump", list}, cli::exit_file_error, "rq417: dump: "},
        {{"diff", path("radio.ewd"), list}, 2, "rq417: diff: "},
        {{"check", list}, 2, "rq417: check: "},
        {{"export", list}, cli::exit_file_error, "rq417: export: "},
        {{"import", list, "--into", list, "-o", path("x.ewd")},
         cli::exit_file_error,
         "rq417: import: "},
        {{"load", list, "-o", path("x.ewd")}, cli::exit_file_error, "rq417: load: "},
        {{"load", path("radio.ewd"), "--into", list, "-o", path("x.ewd")},
         cli::exit_file_error,
         "rq417: load: "},
        {{"write", list, "--port", path("no-such-tty")}, cli::exit_file_error, "rq417: write: "},
        {{"verify", list, "--port", path("no-such-tty")}, cli::exit_file_error, "rq417: verify: "},
        {{"edit", list}, cli::exit_file_error, "rq417: edit: "},
    };
    for (const auto &c : cases) {
        // The real program is needed here, because load, write, verify and edit are not put on the
        // small app that run builds.
        const run_result r = program(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        if (c.args[1] == path("radio.ewd") && c.args[0] == "load") {
            // load refuses a channel table as its text first.
            continue;
        }
        EXPECT_EQ(r.err, c.prefix + says) << c.args[0];
        EXPECT_FALSE(fs::exists(path("x.ewd")));
    }
    // load --into with a text: the CSV base is named.
    write_all(path("quiet.txt"), "Volume level: 02\n");
    // The text given to load is a good one this time, so the message can come from the base alone.
    const run_result r = program({"load", path("quiet.txt"), "--into", list, "-o", path("x.ewd")});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_EQ(r.err, "rq417: load: " + says);
}
