#pragma once

namespace kelm::test
{

/** Delivers every message already waiting in the framework's message queue (Linux), and those
    that their delivery posts, on the calling thread, which must be the message thread; returns
    how many were delivered. Waits for nothing: a message posted by another thread after the
    queue ran empty stays for the next call. Timers are not messages of this queue until their
    thread posts them; drive a timer by calling its callback. */
int deliverQueuedMessages();

} // namespace kelm::test
