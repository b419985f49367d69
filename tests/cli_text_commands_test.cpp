// The text commands as the real program: load, texts in place of channel table files, write
// --dry-run against the virtual radio, and edit with an editor that is a small script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli.h"
#include "image/catalogue.h"
#include "image/codec.h"
#include "image/csv.h"
#include "image/eep.h"
#include "image/ewd.h"
#include "image/text.h"
#include "sim_process.h"
#include "support/test_files.h"

namespace
{

// Runs the built rq417 program as a child process and checks its exit status, its two output
// streams and the files it leaves behind. A test builds an eep image in memory, saves it through
// file() as a channel table, text or JSON, passes the paths to run(), and compares what comes back
// with what the image library gives for the expected image. For radio tests, radio() has to come
// first, since it supplies the device path, and the proof of a write is the file written<N>.ewd.
// For edit tests, editor() has to come before run(), because the child finds the script through
// the environment. The temporary directory, the environment variables and the simulators belong to
// one test and are torn down after it.
struct run_result {
    // Stays -1 when the program could not be started or waited for, a value no real exit status
    // has, so such a failure cannot pass for an expected result.
    int status = -1;
    std::string out;
    std::string err;
};

// Builds the small, known image that most tests start from. Expected strings elsewhere depend on
// its values, such as "145.5000 -> 145.5250" and "Volume level: 05 -> 07", so a change here has to
// be carried into them.
eep programmed()
{
    eep image{};
    blank_image(image);
    image.BANK1_INF = 0x03; // "Used DUP": channel 002 is a repeater
    fsave(image.B_CH[0][2].RXF, "145.5000");
    fsave(image.B_CH[0][2].TXF, "144.9000");
    image.B_CH[0][2].TRN_TS = 0x88;
    image.BANK1_FLG[2] = 1;
    // The round trip tests compare whole images, so this value has to survive being printed as
    // text and read back.
    image.B_CH[0][3].RCV_REF = 0x05; // a stored value no panel writes
    // Printed as "05" in the text; the edit tests replace that line and expect it as the old
    // value.
    image.VOL = 5;
    return image;
}

// Gives each test its own directory, its own editor script and its own simulators. The environment
// is shared by the whole process, so two of these tests must not run at once in one process.
class cli_text_commands_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/rq417-text-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        work = dir;
        // A VISUAL inherited from the developer's shell could be picked in place of the script
        // that editor() puts in EDITOR.
        unsetenv("VISUAL");
        // Edits that are not saved are kept under the state directory: the test's own.
        setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);
    }
    void TearDown() override
    {
        // The simulators go first: their logs and save files are in the directory removed below,
        // and left alone they would live until the fixture itself is destroyed.
        sims.clear();
        // Both variables would otherwise stay set for the next test in this process.
        unsetenv("EDITOR");
        unsetenv("XDG_STATE_HOME");
        const std::string command = "rm -rf '" + work + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << work;
        }
    }

    // Runs the program with `input` on its standard input.
    run_result run(const std::vector<std::string> &arguments, const std::string &input = "")
    {
        // Input comes from a file, so the child meets end of input right after the last byte. With
        // the default empty string it meets it at once, which is how a question is left without an
        // answer.
        write_text(work + "/in.txt", input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (work + "/in.txt").c_str(), O_RDONLY, 0);
        // Output goes to files and not pipes, so the child cannot block on a full pipe while this
        // process waits for it. Truncation drops the previous run's output. The names in.txt,
        // out.txt and err.txt in the work directory are therefore taken, and a test must not use
        // them for its own files.
        posix_spawn_file_actions_addopen(&actions, 1, (work + "/out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (work + "/err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = spawn_process(RQ417_BINARY, arguments, actions);
        // The actions are needed only for the spawn itself and are released whether or not it
        // succeeded.
        posix_spawn_file_actions_destroy(&actions);
        run_result r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid) {
            // A child killed by a signal is reported the way a shell does it, as 128 plus the
            // signal number: signal 11 gives 139, which is not mistaken for a normal refusal.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Read only after the wait, when the child has finished writing.
        r.out = read_text(work + "/out.txt");
        r.err = read_text(work + "/err.txt");
        return r;
    }

    // Returns the full path, so a call can stand directly in an argument list. Using a name again
    // replaces the earlier file, which the loops below rely on.
    std::string file(const std::string &name, const std::string &text)
    {
        write_text(work + "/" + name, text);
        return work + "/" + name;
    }

    // Starts a virtual radio holding `memory`; its memory after a write goes to written<N>.ewd.
    std::string radio(const eep &memory)
    {
        // The number is the count of simulators started before this one, so the first radio of a
        // test saves to written0.ewd and the second to written1.ewd. An extra radio() call shifts
        // the names that later checks look for.
        const std::string n = std::to_string(sims.size());
        const std::string load = file("radio" + n + ".ewd", ewd_text(memory));
        // The fixture owns the simulator and keeps it running until TearDown, so the returned path
        // can serve several runs of the program.
        sims.push_back(std::make_unique<sim_process>(
            RQ417_SIM_BINARY,
            std::vector<std::string>{"--load", load, "--save", work + "/written" + n + ".ewd"},
            work + "/sim" + n + ".log"));
        // An EXPECT and not an ASSERT, because a fatal assertion can only return from a function
        // that returns void.
        EXPECT_FALSE(sims.back()->path().empty());
        return sims.back()->path();
    }

    // An editor that runs the shell commands on the file "$1"; it counts its runs in runs.txt.
    void editor(const std::string &commands)
    {
        // The run is counted before the commands are carried out, so a script that reads runs.txt
        // sees 1 on its first run and 2 on its second. A new call replaces the script but leaves
        // the count, so a test that needs to start again at 1 removes runs.txt itself.
        const std::string path =
            file("editor.sh", "#!/bin/sh\necho x >> '" + work + "/runs.txt'\n" + commands + "\n");
        // The script has to be executable to be started by its path.
        chmod(path.c_str(), 0755);
        setenv("EDITOR", path.c_str(), 1);
    }

    // Each run appends one line, so the number of newlines is the number of runs.
    int editor_runs() const
    {
        const std::string runs = read_text(work + "/runs.txt");
        return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
    }

    // Path of the test's directory without a trailing slash; callers add "/" and the name.
    std::string work;
    // A simulator's position here is the N in its file names, so entries are only added at the end
    // during a test.
    std::vector<std::unique_ptr<sim_process>> sims;
};

// Reads a channel table back for comparison. A file that does not parse fails the test with its
// path but does not stop it, so a comparison that follows may fail as well.
eep image_of(const std::string &path)
{
    eep image{};
    EXPECT_TRUE(parse_ewd(read_text(path), image)) << path;
    return image;
}

// Mostly used to show that a refused command left no output behind.
bool file_exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Compares the raw bytes of the whole struct, so a change in a field that the test does not
// mention is caught too.
bool same(const eep &a, const eep &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Dumps an image in both forms and loads each back with no base image, which shows that a dump
// holds everything a channel table does.
TEST_F(cli_text_commands_test, load_gives_back_the_channel_table_byte_for_byte)
{
    for (const eep &image : {programmed(), pattern_image(18)}) {
        const std::string ewd = file("a.ewd", ewd_text(image));
        // The program's own standard output becomes the input file, so dump and load are tested
        // against each other and not against a text made here.
        const std::string text = file("a.txt", run({"dump", ewd}).out);
        const std::string json = file("a.json", run({"dump", "--json", ewd}).out);
        for (const std::string &input : {text, json}) {
            // The same output name is used on each pass, so from the second pass on it exists and
            // needs --force.
            const run_result r = run({"load", input, "-o", work + "/b.ewd", "--force"});
            EXPECT_EQ(r.status, cli::exit_ok) << r.err;
            EXPECT_EQ(read_text(work + "/b.ewd"), ewd_text(image)) << input;
        }
    }
}

// Covers the three ways load refuses: bad values, a partial text without a base, and an output
// that already exists.
TEST_F(cli_text_commands_test, load_refuses_with_every_problem_by_line_and_writes_nothing)
{
    const std::string base = file("base.ewd", ewd_text(programmed()));
    const std::string text =
        file("bad.txt", "# two problems\nVolume level: loud\nbank 1 channel 000 receive "
                        "frequency: 1200.0000\nbank 1 channel 000 receive tone: 88.5\n");
    run_result r = run({"load", text, "--into", base, "-o", work + "/out.ewd"});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find(text + ":2: Volume level: \"loud\" cannot be stored; it takes 00, 01"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(text + ":3: bank 1 channel 000 receive frequency: \"1200.0000\""),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("rq417: load: nothing written: 2 problems"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(work + "/out.ewd"));

    // A partial text needs --into; over it, only its fields change.
    const std::string partial = file("partial.txt", "Volume level: 02\n");
    r = run({"load", partial, "-o", work + "/out.ewd"});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("give --into"), std::string::npos) << r.err;
    r = run({"load", partial, "--into", base, "-o", work + "/out.ewd"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // The expected image is the base with one field changed, so the comparison also shows that
    // nothing else moved.
    eep want = programmed();
    want.VOL = 2;
    EXPECT_TRUE(same(image_of(work + "/out.ewd"), want));

    // An existing output is replaced only with --force.
    r = run({"load", partial, "--into", base, "-o", base});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    // Checked after the refusal, since here the output is also the base and a write begun too
    // early would have destroyed it.
    EXPECT_EQ(read_text(base), ewd_text(programmed()));
    // Base and output are the same file, so load has to finish reading it before replacing it.
    r = run({"load", partial, "--into", base, "-o", base, "--force"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_TRUE(same(image_of(base), want));
}

// Gives the same image as text, as JSON and as a channel table to several commands and expects the
// same outcome from each form.
TEST_F(cli_text_commands_test, a_text_goes_wherever_an_image_goes)
{
    const eep image = programmed();
    const std::string ewd = file("image.ewd", ewd_text(image));
    const std::string text = file("image.txt", dump_text(image));
    const std::string json = file("image.json", dump_json(image));
    for (const std::string &input : {text, json}) {
        // An exit status of ok from diff means that no difference was found between the two forms.
        EXPECT_EQ(run({"diff", input, ewd}).status, cli::exit_ok) << input;
        EXPECT_EQ(run({"export", input}).out, run({"export", ewd}).out) << input;
        const std::string csv = file("list.csv", run({"export", ewd}).out);
        // Importing a list exported from the same image must change nothing, which also shows that
        // a text serves as the base for --into.
        EXPECT_EQ(run({"import", csv, "--into", input, "-o", work + "/imported.ewd", "--force"})
                      .status,
                  cli::exit_ok);
        EXPECT_TRUE(same(image_of(work + "/imported.ewd"), image));
    }
    // A partial text is not a whole image.
    const std::string partial = file("partial.txt", "Volume level: 02\n");
    const run_result r = run({"diff", partial, ewd});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a whole dump"), std::string::npos) << r.err;
    // write and verify against the virtual radio, with the radio's own factory data kept.
    eep memory = pattern_image(7);
    // The radio starts with contents other than the file's, so a write that did nothing could not
    // pass the check below.
    const std::string device = radio(memory);
    run_result w = run({"write", text, "--port", device, "--no-backup"});
    EXPECT_EQ(w.status, cli::exit_ok) << w.out << w.err;
    eep want = image;
    // The expected radio memory is the file's image with the hardware group taken from what the
    // radio held before the write.
    copy_hardware_group(want, memory);
    EXPECT_TRUE(same(image_of(work + "/written0.ewd"), want));
    // The write above used the text and this uses the JSON. The radio kept its own factory data,
    // and verify has to accept that as a match.
    w = run({"verify", json, "--port", device});
    EXPECT_EQ(w.status, cli::exit_ok) << w.out << w.err;
}

TEST_F(cli_text_commands_test, a_channel_table_is_told_by_its_lines_whatever_its_header_or_name)
{
    // The reader does not examine the header, so neither does the choice of reader: a channel
    // table under another header, or under another name, is read as one.
    const eep image = programmed();
    std::string other = ewd_text(image);
    // Only the characters before the first CRLF are replaced, so the line structure that marks a
    // channel table stays as it was.
    other.replace(0, other.find("\r\n"), "MY RADIO");
    const std::string renamed = file("radio.dat", other);
    run_result r = run({"dump", renamed});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(r.out, dump_text(image));
    // A file that is neither form is judged by its name: a channel table's fault under .ewd
    // (either case), the text reader's problems under any other name.
    const std::string bad = "not a channel table\r\n";
    for (const char *name : {"bad.ewd", "bad.EWD"}) {
        r = run({"dump", file(name, bad)});
        EXPECT_EQ(r.status, cli::exit_file_error);
        EXPECT_EQ(r.err,
                  work + "/" + name + ":2: the file ends here, after 0 of its 256 data lines\n" +
                      "rq417: dump: " + work + "/" + name +
                      ": not read: not a whole channel table file (.EWD)\n");
    }
    r = run({"dump", file("bad.txt", bad)});
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("bad.txt:1: "), std::string::npos) << r.err;
}

// Compares a file with the radio's memory and checks standard output, the trace and the
// simulator's save file to show that nothing was written.
TEST_F(cli_text_commands_test, write_dry_run_prints_the_changes_and_sends_no_write)
{
    eep memory = programmed();
    const std::string device = radio(memory);
    eep image = memory;
    image.VOL = 7;
    fsave(image.B_CH[0][2].RXF, "145.5250");
    // This difference has to be missing from the first listing and present once
    // --with-factory-data is given.
    image.IF[0] = 0x12; // factory data: the radio's own is kept
    const std::string text = file("image.txt", dump_text(image));
    const std::string trace = work + "/trace.txt";
    run_result r = run({"write", text, "--port", device, "--dry-run", "--trace", trace});
    EXPECT_EQ(r.status, cli::exit_differ) << r.err;
    // Compared as a whole, so an extra line for the factory data would fail here. The summary goes
    // to standard error, which leaves standard output with the changes alone.
    EXPECT_EQ(r.out, "bank 1 channel 002 receive frequency: 145.5000 -> 145.5250\n"
                     "Volume level: 05 -> 07\n");
    EXPECT_NE(r.err.find("2 changes; nothing was written"), std::string::npos) << r.err;
    const std::string frames = read_text(trace);
    EXPECT_NE(frames.find(" TX 02 01 50 AE 03"), std::string::npos) << frames;
    EXPECT_EQ(frames.find(" TX 02 01 30 CE 03"), std::string::npos) << frames;
    // The simulator saves its memory after a write, so a missing file means that the radio
    // received none.
    EXPECT_FALSE(file_exists(work + "/written0.ewd"));
    // The same image: nothing would change.
    r = run({"write", file("same.txt", dump_text(memory)), "--port", device, "--dry-run"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // With no changes the listing is empty and the status is ok, so a script can tell the two
    // cases apart by the status alone.
    EXPECT_EQ(r.out, "");
    // With --with-factory-data the file's factory data counts.
    r = run({"write", text, "--port", device, "--dry-run", "--with-factory-data"});
    EXPECT_EQ(r.status, cli::exit_differ);
    EXPECT_NE(r.out.find("intermediate frequency"), std::string::npos) << r.out;
}

// Runs the same edit twice on one file, first answered no and then yes, and then an edit that
// changes nothing.
TEST_F(cli_text_commands_test, edit_saves_a_file_only_after_yes)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    // Stands in for a person at the editor: sed rewrites the one matching line in the file whose
    // name the program passes as "$1".
    editor("sed -i 's/^Volume level: .*/Volume level: 01/' \"$1\"");
    run_result r = run({"edit", ewd}, "n\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // The change is listed before the question and on standard output, so it appears even though
    // the answer was no.
    EXPECT_EQ(r.out, "Volume level: 05 -> 01\n");
    EXPECT_NE(r.err.find("Save to " + ewd + "? [y/N]"), std::string::npos) << r.err;
    // The file is compared byte for byte, since a refusal must not even rewrite it with equal
    // contents in another layout.
    EXPECT_EQ(read_text(ewd), ewd_text(programmed()));
    r = run({"edit", ewd}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    eep want = programmed();
    want.VOL = 1;
    EXPECT_TRUE(same(image_of(ewd), want));
    // No change: nothing is asked or written.
    editor("true");
    r = run({"edit", ewd}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok);
    EXPECT_NE(r.err.find("no changes: nothing written"), std::string::npos) << r.err;
    // A "y" was waiting on standard input, so an unwanted question would have been answered and
    // shown up here.
    EXPECT_EQ(r.err.find("Save to"), std::string::npos) << r.err;
}

// The edit touches a comment and no field, so the images are equal while the files differ.
TEST_F(cli_text_commands_test, edit_of_a_text_offers_a_change_of_its_comments_alone)
{
    const std::string original = "# the club's radio\n" + dump_text(programmed());
    const std::string txt = file("radio.txt", original);
    editor("sed -i 's/club/school/' \"$1\"");
    // An answer longer than the reader's line is one answer: "n" then its rest, not a "y" later.
    run_result r = run({"edit", txt}, "n" + std::string(300, 'y') + "\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // No field changed, so the list of changes is empty and the offer to save is explained on
    // standard error instead.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("only the text of " + txt + " does"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(txt), original);
    // The refusal left the file as it was, so the same script finds "club" again and makes the
    // same edit.
    r = run({"edit", txt}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(read_text(txt), "# the school's radio\n" + dump_text(programmed()));
}

// Follows a bad value through the three outcomes: mended on a second run, given up, and a plain
// edit of a text file.
TEST_F(cli_text_commands_test, edit_shows_a_problem_and_offers_to_edit_again)
{
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    // The first run leaves a problem; the second mends it.
    editor("if [ \"$(wc -l < '" + work +
           "/runs.txt')\" -eq 1 ]; then sed -i 's/^Beep: .*/Beep: loud/' \"$1\"; "
           "else sed -i 's/^Beep: .*/Beep: beep off/' \"$1\"; fi");
    // The empty line takes the default of "Edit again? [Y/n]", which is yes. The "y" after it then
    // answers the question about saving.
    run_result r = run({"edit", ewd}, "\ny\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(editor_runs(), 2);
    EXPECT_NE(r.err.find(": Beep: \"loud\" cannot be stored; it takes beep off or beep on"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Edit again? [Y/n]"), std::string::npos) << r.err;
    // Changes are listed against the original file, so the "loud" of the first run leaves no trace
    // here.
    EXPECT_EQ(r.out, "Beep: beep on -> beep off\n");
    EXPECT_EQ(image_of(ewd).BEEP, 0);
    // Giving up changes nothing.
    std::remove((work + "/runs.txt").c_str());
    editor("sed -i 's/^Beep: .*/Beep: loud/' \"$1\"");
    const std::string before = read_text(ewd);
    r = run({"edit", ewd}, "n\n");
    // Giving up on a text with problems is an error, while answering no to the question about
    // saving is not.
    EXPECT_EQ(r.status, cli::exit_file_error);
    EXPECT_NE(r.err.find("gave up: nothing changed"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(ewd), before);
    // A text file is edited as it is, its comments kept.
    const std::string text = file("image.txt", "# kept in git\n" + dump_text(programmed()));
    editor("sed -i 's/^Volume level: .*/Volume level: 04/' \"$1\"");
    r = run({"edit", text}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // rfind with position 0 tests only the start of the string, so this means "begins with".
    EXPECT_EQ(read_text(text).rfind("# kept in git\n", 0), 0u);
    // The newlines at both ends make the match a whole line and not part of a longer one.
    EXPECT_NE(read_text(text).find("\nVolume level: 04\n"), std::string::npos);
}

// The line number (from 1) of the first line of `text` that is `line`, 0 when none is.
int line_of(const std::string &text, const std::string &line)
{
    std::size_t at = 0;
    for (int n = 1; at < text.size(); ++n) {
        // The last line may have no newline; find then gives npos, and min turns that into the end
        // of the text. For "a\nb" and the line "b", the first pass covers 0 to 1, the second
        // covers 2 to 3 and the result is 2.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        // The whole line has to match, so "Beep: loud" is not found inside a comment that mentions
        // it.
        if (text.compare(at, end - at, line) == 0) {
            return n;
        }
        // Steps over the newline. After a last line without one this is past the end, which stops
        // the loop.
        at = end + 1;
    }
    // Callers require a result above 1, which rules out both a missing line and a first line that
    // could have no comment above it.
    return 0;
}

TEST_F(cli_text_commands_test, edit_again_shows_each_problem_above_its_line_and_drops_the_comments)
{
    // A text file, saved as edited: the comments of the problems must not reach it.
    const std::string text = file("image.txt", "# kept in git\n" + dump_text(programmed()));
    // The first run leaves two problems; the second keeps a copy of what it was given and mends
    // them.
    editor("if [ \"$(wc -l < '" + work +
           "/runs.txt')\" -eq 1 ]; then sed -i 's/^Beep: .*/Beep: loud/; s/^Bell level: .*/Bell "
           "level: 9/' \"$1\"; else cp \"$1\" '" +
           work +
           "/seen.txt'; sed -i 's/^Beep: .*/Beep: beep off/; s/^Bell level: .*/Bell "
           "level: 07/' \"$1\"; fi");
    // The first "y" answers the question about editing again, the second the one about saving.
    run_result r = run({"edit", text}, "y\ny\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(editor_runs(), 2);
    const std::string seen = read_text(work + "/seen.txt");
    // Taken from the copy the second run made, so these are the positions after the program put
    // its comments in.
    const int beep = line_of(seen, "Beep: loud");
    const int bell = line_of(seen, "Bell level: 9");
    ASSERT_GT(beep, 1);
    ASSERT_GT(bell, 1);
    EXPECT_EQ(line_of(seen, "# rq417: Beep: \"loud\" cannot be stored; it takes beep off or beep "
                            "on"),
              beep - 1)
        << seen;
    // Each comment pushes the lines after it down by one, so the second problem's line moves by
    // two. The checks below need the messages to use these moved numbers.
    EXPECT_EQ(line_of(seen, "# rq417: Bell level: 9 is not one of 00-07"), bell - 1) << seen;
    // The problems listed name the lines of the text the editor reopens.
    EXPECT_NE(r.err.find(":" + std::to_string(beep) + ": Beep: \"loud\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(":" + std::to_string(bell) + ": Bell level: 9"), std::string::npos)
        << r.err;
    const std::string saved = read_text(text);
    // The mended text was saved from a file that had these comments, so they have to be taken out
    // again while the user's own comment stays.
    EXPECT_EQ(saved.find("# rq417:"), std::string::npos) << saved;
    EXPECT_EQ(saved.rfind("# kept in git\n", 0), 0u);
    EXPECT_NE(saved.find("\nBell level: 07\n"), std::string::npos);

    // Given up: the text is kept with its problems marked, and the advice names their lines in
    // the kept file first.
    std::remove((work + "/runs.txt").c_str());
    const std::string ewd = file("image.ewd", ewd_text(programmed()));
    editor("sed -i 's/^Beep: .*/Beep: loud/' \"$1\"");
    r = run({"edit", ewd}, "n\n");
    EXPECT_EQ(r.status, cli::exit_file_error);
    const std::size_t at = r.err.find("the edited text is kept in ");
    // Has to be fatal: the path is cut out of the message starting at this position, which means
    // nothing if the message is missing.
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::size_t from = at + std::strlen("the edited text is kept in ");
    // The path runs from the end of the phrase to the end of that line.
    const std::string kept = r.err.substr(from, r.err.find('\n', from) - from);
    const std::string kept_text = read_text(kept);
    const int line = line_of(kept_text, "Beep: loud");
    ASSERT_GT(line, 1);
    EXPECT_EQ(line_of(kept_text, "# rq417: Beep: \"loud\" cannot be stored; it takes beep off or "
                                 "beep on"),
              line - 1);
    // The number is the line in the kept file, where the added comment counts, and the suggested
    // command names the same base file that was being edited.
    EXPECT_NE(r.err.find("rq417: edit: mend line " + std::to_string(line) +
                         " of it first (the problem named above), then to load it: rq417 load " +
                         kept + " --into " + ewd),
              std::string::npos)
        << r.err;
    // Mended there, the kept text loads; its comments are comments.
    std::string mended = kept_text;
    // "Beep: loud" is 10 characters long. The comment above the line has quotes around the word,
    // as in Beep: "loud", so this search passes over it and finds the field itself.
    mended.replace(mended.find("Beep: loud"), 10, "Beep: beep off");
    write_text(kept, mended);
    // The marking comment is still in the kept text, so this also shows that load ignores it.
    r = run({"load", kept, "--into", ewd, "-o", work + "/mended.ewd"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(image_of(work + "/mended.ewd").BEEP, 0);

    // JSON has no comments: the problem is marked for the editor, and the kept text is the
    // user's own.
    const std::string json = file("image.json", dump_json(programmed()));
    editor("if [ \"$(wc -l < '" + work +
           "/runs.txt')\" -eq 1 ]; then sed -i 's/\"volume_level\": \"05\"/\"volume_level\": "
           "\"loud\"/' \"$1\"; else cp \"$1\" '" +
           work + "/seen.json'; fi");
    // Sets the count back, so that the next edit is run 1 for the script and makes the mistake
    // instead of the copy.
    std::remove((work + "/runs.txt").c_str());
    // "y" reopens the text; the second run only copies it and mends nothing, so the question comes
    // again and "n" gives up.
    r = run({"edit", json}, "y\nn\n");
    EXPECT_EQ(r.status, cli::exit_file_error) << r.err;
    EXPECT_NE(read_text(work + "/seen.json").find("# rq417: general.volume_level"),
              std::string::npos)
        << read_text(work + "/seen.json");
    // The original is unchanged to the byte, although a marked copy was handed to the editor.
    EXPECT_EQ(read_text(json), dump_json(programmed()));
}

TEST_F(cli_text_commands_test,
       edit_of_a_radio_whose_question_gets_no_answer_has_a_status_of_its_own)
{
    eep memory = programmed();
    // Gives check something to report, so the test can see how the finding is worded when nothing
    // ends up being written.
    memory.BANK1_INF = 0x02; // "Used SMP": channel 002 is a finding of check
    const std::string device = radio(memory);
    editor("sed -i 's/^Volume level: .*/Volume level: 06/' \"$1\"");
    // The empty input ends before the question is answered, which has to be told apart from an
    // answer of no.
    const run_result r = run({"edit", "--port", device, "--backup-dir", work + "/backups"}, "");
    EXPECT_EQ(r.status, cli::exit_unanswered) << r.err;
    // The prompt ends with a space and no newline. Nobody typed one, so the program has to end the
    // line itself before its message.
    EXPECT_NE(r.err.find("Write these changes to the radio? [y/N] \nrq417: edit: no answer (end "
                         "of input): nothing written\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("writing anyway"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(simplex)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the edited text is kept in "), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(work + "/written0.ewd"));
    // Answered no, the status is 0, as before.
    const run_result no = run({"edit", "--port", device, "--backup-dir", work + "/backups"}, "n\n");
    // The first run wrote nothing, so the same radio still offers the same change.
    EXPECT_EQ(no.status, cli::exit_ok) << no.err;
    EXPECT_FALSE(file_exists(work + "/written0.ewd"));
}

// Answers no and then yes to the same edit of one radio, and checks the written memory against the
// one it began with.
TEST_F(cli_text_commands_test, edit_of_a_radio_backs_up_writes_and_verifies_after_yes)
{
    eep memory = programmed();
    const std::string device = radio(memory);
    editor("sed -i 's/^Volume level: .*/Volume level: 06/' \"$1\"");
    run_result r = run({"edit", "--port", device, "--backup-dir", work + "/backups"}, "n\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_NE(r.err.find("Write these changes to the radio? [y/N]"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(work + "/written0.ewd"));
    r = run({"edit", "--port", device, "--backup-dir", work + "/backups"}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.out << r.err;
    // The old value is still 05 on the second run, which shows that the refused run did not touch
    // the radio.
    EXPECT_EQ(r.out.rfind("Volume level: 05 -> 06\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(device + ": ok:"), std::string::npos) << r.out;
    // The success line names the backup, so the user can find the earlier contents; only its
    // directory is checked, as the file name is up to the program.
    EXPECT_NE(r.out.find("(backup " + work + "/backups/"), std::string::npos) << r.out;
    eep want = memory;
    want.VOL = 6;
    EXPECT_TRUE(same(image_of(work + "/written0.ewd"), want));
}

// Goes through five cases with a fresh radio for each, so written0.ewd to written4.ewd belong to
// them in order: strict write refused, write with a warning, write without findings, strict edit
// refused, edit after yes.
TEST_F(cli_text_commands_test, write_and_edit_of_a_radio_say_what_check_finds_and_strict_refuses)
{
    const eep memory = programmed();
    eep odd = memory;
    // 145512.5 kHz divided by 5 is 29102.5, so it falls between two steps; divided by 6.25 it is
    // exactly 23282.
    fsave(odd.B_CH[0][2].RXF, "145.5125"); // on the 6.25 kHz raster, with the 5.00 reference
    const std::string odd_file = file("odd.ewd", ewd_text(odd));
    // One string for both commands, so write and edit are held to the same wording.
    const std::string finding = "bank 1 channel 002 receive frequency: 145.5125 is not on the "
                                "5.00 kHz raster: reference 6.25 fits";

    std::string device = radio(memory);
    run_result r = run({"write", odd_file, "--port", device, "--no-backup", "--strict"});
    EXPECT_EQ(r.status, cli::exit_file_error) << r.err;
    // The whole of standard error is compared: the finding comes first, then the reason for
    // refusing, and nothing else.
    EXPECT_EQ(r.err, "rq417: write: " + odd_file + ": " + finding +
                         "\nrq417: write: nothing written: 1 finding of rq417 check, and "
                         "--strict is given\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(work + "/written0.ewd"));

    device = radio(memory);
    r = run({"write", odd_file, "--port", device, "--no-backup"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    // Only the beginning is fixed, because the write goes on and may report more after it.
    EXPECT_EQ(r.err.rfind("rq417: write: " + odd_file + ": " + finding +
                              "\nrq417: write: 1 finding of rq417 check: the radio does not do "
                              "these as written; writing anyway (--strict refuses)\n",
                          0),
              0u)
        << r.err;
    // The value that was warned about is written as given and not rounded to the raster.
    EXPECT_TRUE(same(image_of(work + "/written1.ewd"), odd));

    // A file check finds nothing in is written with --strict, without a word of it.
    device = radio(memory);
    r = run(
        {"write", file("good.ewd", ewd_text(memory)), "--port", device, "--no-backup", "--strict"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(r.err.find("finding"), std::string::npos) << r.err;
    EXPECT_TRUE(file_exists(work + "/written2.ewd"));

    // edit --port: the findings come before the question; --strict asks nothing and writes
    // nothing.
    editor("sed -i 's/^  002  145.5000/  002  145.5125/' \"$1\"");
    device = radio(memory);
    // A "y" is supplied on purpose: with --strict the question must not be asked, so the answer
    // cannot let the write through.
    r = run({"edit", "--port", device, "--backup-dir", work + "/backups", "--strict"}, "y\n");
    EXPECT_EQ(r.status, cli::exit_file_error) << r.err;
    EXPECT_NE(r.err.find("rq417: edit: " + device + ": " + finding + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Write these changes"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(work + "/written3.ewd"));
    device = radio(memory);
    r = run({"edit", "--port", device, "--backup-dir", work + "/backups"}, "y\n");
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    const std::size_t said = r.err.find(finding);
    ASSERT_NE(said, std::string::npos) << r.err;
    // The finding has to come before the question, so that the user can take it into account in
    // the answer.
    EXPECT_GT(r.err.find("Write these changes to the radio? [y/N]"), said) << r.err;
    // The question decides: nothing is said of writing before it is answered.
    EXPECT_NE(r.err.find("rq417: edit: 1 finding of rq417 check: the radio does not do these as "
                         "written (--strict refuses the write)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("writing anyway"), std::string::npos) << r.err;
    // Editing the text by hand leads to the same memory as writing the file with the same
    // frequency.
    EXPECT_TRUE(same(image_of(work + "/written4.ewd"), odd));
}

// Covers both ends of load: where the text comes from, and how the output's name decides the form
// it is written in.
TEST_F(cli_text_commands_test, load_reads_standard_input_and_writes_by_the_output_name)
{
    const eep image = programmed();
    const std::string text = dump_text(image);
    // "-" is standard input; a problem there is named "standard input".
    run_result r = run({"load", "-", "-o", work + "/a.ewd"}, text);
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(read_text(work + "/a.ewd"), ewd_text(image));
    r = run({"load", "-", "--into", work + "/a.ewd", "-o", work + "/b.ewd"}, "Volume level: 9\n");
    EXPECT_EQ(r.status, cli::exit_file_error);
    // The count reads "1 problem" here and "2 problems" in the test above, so the singular form is
    // checked as well.
    EXPECT_EQ(r.err, "standard input:1: Volume level: 9 is not one of 00-07\n"
                     "rq417: load: nothing written: 1 problem\n");
    EXPECT_FALSE(file_exists(work + "/b.ewd"));
    // The output's name says its form, in either case: .txt the text, .json the JSON, any other
    // name a channel table.
    struct output {
        const char *name;
        std::string data;
    };
    // Only the last extension counts, so "c.txt.bak" is a channel table, as is a name with no
    // extension.
    for (const output &o : std::vector<output>{{"c.txt", dump_text(image)},
                                               {"c.TXT", dump_text(image)},
                                               {"c.json", dump_json(image)},
                                               {"c.Json", dump_json(image)},
                                               {"c.ewd", ewd_text(image)},
                                               {"c.txt.bak", ewd_text(image)},
                                               {"c", ewd_text(image)}}) {
        // Each name is new to the directory, so --force is not needed.
        r = run({"load", "-", "-o", work + "/" + o.name}, text);
        EXPECT_EQ(r.status, cli::exit_ok) << o.name << r.err;
        EXPECT_EQ(read_text(work + "/" + o.name), o.data) << o.name;
    }
    // import -o writes by the name as well.
    const std::string csv = file("list.csv", "Location,Frequency\r\n101,146.5200\r\n");
    r = run({"import", csv, "--into", work + "/a.ewd", "-o", work + "/imported.txt"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    std::vector<text_problem> problems;
    eep back{};
    // No base image is passed, so the imported file has to be a whole dump and not just the
    // changed channel.
    EXPECT_TRUE(read_image_text(read_text(work + "/imported.txt"), nullptr, back, problems));
    // Location 101 in the list comes out as row 001 of a bank's table.
    EXPECT_NE(read_text(work + "/imported.txt").find("  001  146.5200"), std::string::npos);
}

// Loads values beyond what the channel editor accepts and expects a warning, not a refusal, with
// the bytes stored as given.
TEST_F(cli_text_commands_test, load_takes_values_the_panels_refuse_and_names_them)
{
    const std::string base = file("base.ewd", ewd_text(programmed()));
    // The middle line sits exactly on the limit of 15.9990 MHz and must pass without a warning,
    // yet it is one of the "3 fields changed".
    const std::string text = file("odd.txt", "bank 4 channel 000 offset: 20.6000\n"
                                             "bank 4 channel 001 offset: 15.999\n"
                                             "bank 1 channel 000 receive tone: ?45\n");
    const run_result r = run({"load", text, "--into", base, "-o", work + "/out.ewd"});
    EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    EXPECT_EQ(r.err, text +
                         ":1: warning: bank 4 channel 000 offset: 20.6000: the channel editor "
                         "takes offsets up to 15.9990 MHz (and export refuses the channel); the "
                         "image holds it as given\n" +
                         text +
                         ":3: warning: bank 1 channel 000 receive tone: ?45: the channel "
                         "editor's tone list has no tone for index 45; the image holds it "
                         "as given\n"
                         "rq417: load: " +
                         work + "/out.ewd written (a channel table): 3 fields changed from " +
                         base + "\n");
    const eep out = image_of(work + "/out.ewd");
    // The offset is held as pairs of decimal digits with the highest pair last: 20.6000 MHz is
    // 20600 kHz, or 02 06 00, so index 2 holds 02 and index 1 holds 06.
    EXPECT_EQ(out.B4_CH[0].OFFSET[2], 0x02);
    EXPECT_EQ(out.B4_CH[0].OFFSET[1], 0x06);
    // The index is in the low six bits, so the mask leaves the two bits above it out of the
    // comparison.
    EXPECT_EQ(out.B_CH[0][0].RCV_TS & 0x3F, 45);
}

// Reads one radio three times and expects each file to match the form its extension asks for.
TEST_F(cli_text_commands_test, read_writes_its_output_by_the_name)
{
    const eep memory = programmed();
    const std::string device = radio(memory);
    for (const char *name : {"r.txt", "r.json", "r.ewd"}) {
        const run_result r = run({"read", "--port", device, "-o", work + "/" + name});
        EXPECT_EQ(r.status, cli::exit_ok) << r.err;
    }
    EXPECT_EQ(read_text(work + "/r.txt"), dump_text(memory));
    EXPECT_EQ(read_text(work + "/r.json"), dump_json(memory));
    EXPECT_EQ(read_text(work + "/r.ewd"), ewd_text(memory));
}

// A value the panels cannot show or type is named alike by every command that reads a text:
// load, edit, write (here --dry-run) and the commands that take a text as their image.
TEST_F(cli_text_commands_test, every_command_that_reads_a_text_names_its_warnings_alike)
{
    eep image = programmed();
    image.BANK4_INF = 0x01;
    image.BANK4_FLG[0] = 1;
    fsave(image.B4_CH[0].VHF, "145.5000");
    // Past the editor's limit of 15.9990 MHz, which is what brings out the warning in each command
    // below.
    offsave(image.B4_CH[0].OFFSET, "20.6000");
    const std::string text = dump_text(image);
    const std::string label = "bank 4 channel 000 offset: 20.6000";
    // The channel's row in bank 4's table.
    const std::size_t at = text.find("\n  000  145.5000");
    ASSERT_NE(at, std::string::npos) << text;
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + at + 1, '\n')) + 1;
    // Starts at the colon after the file name, so that the name can be put in front where it is
    // known.
    const std::string warning =
        ":" + std::to_string(line) + ": warning: " + label +
        ": the channel editor takes offsets up to 15.9990 MHz (and export refuses the channel); "
        "the image holds it as given\n";
    const std::string txt = file("odd.txt", text);
    // Holds an image other than the text's; the one command that uses it is a dry run, so its
    // contents stay the same.
    const std::string device = radio(programmed());
    // Changes a value without adding or removing a line, so the warning keeps its line number in
    // the edited copy.
    editor("sed -i 's/^Volume level: .*/Volume level: 01/' \"$1\"");
    struct command {
        std::vector<std::string> arguments;
        std::string input;
        bool named_by_file; // the warning names the file given (edit names its own copy)
    };
    for (const command &c : std::vector<command>{
             {{"load", txt, "-o", work + "/out.ewd", "--force"}, "", true},
             {{"write", txt, "--port", device, "--dry-run"}, "", true},
             {{"dump", txt}, "", true},
             {{"check", txt}, "", true},
             {{"edit", txt}, "n\n", false},
         }) {
        const run_result r = run(c.arguments, c.input);
        // For edit the name is left empty, so the search accepts whatever path its working copy
        // has.
        const std::string want = (c.named_by_file ? txt : std::string()) + warning;
        EXPECT_NE(r.err.find(want), std::string::npos) << c.arguments[0] << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n') > 0, true) << c.arguments[0];
        // Said once: edit says the warnings of the text it reads back, not of the file before.
        const std::size_t first = r.err.find("warning: " + label);
        // The search begins one character after the first match, so it finds only a second
        // warning.
        EXPECT_EQ(r.err.find("warning: " + label, first + 1), std::string::npos)
            << c.arguments[0] << ": " << r.err;
    }
}
