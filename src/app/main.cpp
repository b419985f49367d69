#include "cli/radio.h"

int rq417_main(int argc, char **argv);

// With a command (`rq417 read ...`) the command line runs; otherwise the screen program.
int main(int argc, char **argv)
{
    if (cli::is_command_line(argc, argv)) {
        return cli::run(argc, argv);
    }
    return rq417_main(argc, argv);
}
