#include "core/util/KernelNames.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

TEST(KernelNames, CarryThePrefixAndTheDecimalProcessId) {
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(ParseSemaphoreName(), "Mirvane.ParseSemaphore." + pid);
    EXPECT_EQ(IdleThreadMutexName(), "Mirvane.IdleThreadMutex." + pid);
    EXPECT_EQ(&ParseSemaphoreName(), &ParseSemaphoreName());  // built once
}

// Run by the test below in a second process: prints that process's names.
TEST(KernelNames, PrintForAnotherProcess) {
    const char* out = std::getenv("MIRVANE_KERNEL_NAMES_OUT");
    if (!out) GTEST_SKIP() << "only run as the second process";
    FILE* f = std::fopen(out, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s\n%s\n%d\n", ParseSemaphoreName().c_str(), IdleThreadMutexName().c_str(),
                 static_cast<int>(getpid()));
    std::fclose(f);
}

TEST(KernelNames, TwoProcessesUseDifferentNames) {
    char path[] = "/tmp/mirvane-kernel-names-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    ASSERT_GT(n, 0);
    exe.resize(static_cast<size_t>(n));
    const std::string env = std::string("MIRVANE_KERNEL_NAMES_OUT=") + path;
    const std::string filter = "--gtest_filter=KernelNames.PrintForAnotherProcess";
    std::vector<char*> argv{exe.data(), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char*>(env.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, exe.c_str(), &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    char semaphore[128] = {}, mutex[128] = {};
    int childPid = 0;
    FILE* f = std::fopen(path, "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fscanf(f, "%127s %127s %d", semaphore, mutex, &childPid), 3);
    std::fclose(f);
    std::remove(path);
    EXPECT_EQ(childPid, static_cast<int>(child));
    EXPECT_EQ(std::string(semaphore), "Mirvane.ParseSemaphore." + std::to_string(child));
    EXPECT_EQ(std::string(mutex), "Mirvane.IdleThreadMutex." + std::to_string(child));
    EXPECT_NE(std::string(semaphore), ParseSemaphoreName());
    EXPECT_NE(std::string(mutex), IdleThreadMutexName());
}

}  // namespace
