/*
 * Lets one socket message carry a file descriptor as SCM_RIGHTS ancillary data beside its bytes,
 * and retries both sendmsg and recvmsg while they are interrupted. send attaches the control
 * buffer only for a non-negative fd. receive takes a single-descriptor control message if one
 * arrived. When the kernel reports truncated control data, receive closes whatever descriptor did
 * arrive and fails.
 */
#include "decoders/protocol/fdpass.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace zorva::fdpass {

ssize_t send(int sock, const void* data, size_t n, int fd)
{
    // Aligned so CMSG_FIRSTHDR can place a cmsghdr at its start, and sized for exactly one int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{const_cast<void*>(data), n};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // With fd at -1, msg_control stays null and only the bytes are sent.
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    ssize_t put;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than a SIGPIPE.
    do
        put = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
    while (put < 0 && errno == EINTR);
    return put;
}

ssize_t receive(int sock, void* data, size_t n, int* fd)
{
    *fd = -1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec iov{data, n};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    // MSG_CMSG_CLOEXEC sets close-on-exec on the received descriptor as part of the receive
    // itself.
    do
        got = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return got;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        // A control message with any other length is ignored and leaves fd at -1.
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(fd, CMSG_DATA(c), sizeof(int));
    }
    // MSG_CTRUNC means descriptors were dropped for lack of room, so the message is refused whole.
    if (msg.msg_flags & MSG_CTRUNC) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
        return -1;
    }
    return got;
}

} // namespace zorva::fdpass
