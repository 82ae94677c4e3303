#pragma once

#include <csignal>
#include <sys/resource.h>

namespace velmora::test
{
// While it lives, no file grows past the limit, as on a full disk: a write
// beyond it fails, even root's, instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { bytes, previous.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace velmora::test
