// Starts the virtual radio as a child process for tests and benchmarks, and ends it with
// SIGTERM when the object goes; spawn_process starts any program the same way.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

// Runs `program` with the arguments and the file actions (standard input, output and error);
// the process id, or -1 when it could not be started.
inline pid_t spawn_process(const std::string &program, const std::vector<std::string> &arguments,
                           const posix_spawn_file_actions_t &actions)
{
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

class sim_process {
  public:
    // Runs `program` with the arguments; its standard error goes to `log` (appended), or is
    // dropped when `log` is empty. path() is empty when it could not be started.
    sim_process(const std::string &program, const std::vector<std::string> &arguments,
                const std::string &log = "")
    {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (log.empty()) {
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, log.c_str(),
                                             O_WRONLY | O_CREAT | O_APPEND, 0644);
        }
        pid_ = spawn_process(program, arguments, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The first line on its output is the device path.
        std::string text;
        for (int i = 0; pid_ > 0 && i < 100 && text.find('\n') == std::string::npos; ++i) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[256];
                ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        close(out[0]);
        if (text.find('\n') != std::string::npos) {
            path_ = text.substr(0, text.find('\n'));
        }
    }
    ~sim_process()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    sim_process(const sim_process &) = delete;
    sim_process &operator=(const sim_process &) = delete;

    const std::string &path() const { return path_; }

  private:
    pid_t pid_ = -1;
    std::string path_;
};
