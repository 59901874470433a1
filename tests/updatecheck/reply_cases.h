#pragma once
// Replies as far as they have arrived, for replyComplete and evaluateReply:
// shared by updatecheck_test (under Wine) and the host check
// updatecheck_reply_native (built natively with AddressSanitizer and UBSan).
// Each row holds the bytes received so far and what arrives after them; the
// checks put the later bytes right behind the received ones in memory (and
// the host check also gives the received bytes a buffer of exactly their
// size), so any reading past the bytes received shows.

namespace replycases {

struct Case {
  const char* what;
  const char* received; // the bytes in so far
  const char* later;    // what the peer sends next
  bool complete;        // replyComplete on the bytes received
  int result;           // evaluateReply on them, for version 0.16.0.0
};

#define REPLY_STATUS "HTTP/1.1 200 OK\r\n"

inline const Case kCases[] = {
    // The announced length ends the reading once that much body is in.
    {"length, whole body in", REPLY_STATUS "Content-Length: 10\r\n\r\n[0.16.1.0]", "", true, 1},
    {"headers not all in", REPLY_STATUS "Content-Length: 10\r\n", "\r\n[0.16.1.0]", false, -1},
    {"length, body not all in", REPLY_STATUS "Content-Length: 12\r\n\r\nab", "cdefghijkl", false,
     -1},
    {"length, body without version", REPLY_STATUS "Content-Length: 2\r\n\r\nok", "", true, -1},
    {"length with blanks and tabs around it", REPLY_STATUS "Content-Length: \t2 \r\n\r\nok", "",
     true, -1},
    {"length in lower case, no blank", REPLY_STATUS "content-length:2\r\n\r\nok", "", true, -1},
    {"length with leading zeros", REPLY_STATUS "Content-Length: 000000000000000000000002\r\n\r\nok",
     "", true, -1},
    {"the same length twice", REPLY_STATUS "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok", "",
     true, -1},
    {"a length in the body is no header", REPLY_STATUS "\r\nContent-Length: 0\r\n\r\n", "[0.1",
     false, -1},

    // A length that is not a plain decimal number, or that is larger than the
    // reply buffer, does not end the reading: the peer's close does.
    {"empty length, digits after the bytes received", REPLY_STATUS "Content-Length:\r\n\r\n",
     "0.16.1.0 is the latest", false, -1},
    {"blank length", REPLY_STATUS "Content-Length: \r\n\r\n", "", false, -1},
    {"negative length", REPLY_STATUS "Content-Length: -1\r\n\r\n", "[0.16.1.0]", false, -1},
    {"length 2^32 - 1", REPLY_STATUS "Content-Length: 4294967295\r\n\r\n", "[0.16.1.0]", false, -1},
    {"length 2^64 - 1", REPLY_STATUS "Content-Length: 18446744073709551615\r\n\r\n", "[0.16.1.0]",
     false, -1},
    {"length past every integer", REPLY_STATUS "Content-Length: 99999999999999999999999\r\n\r\n",
     "[0.16.1.0]", false, -1},
    {"length larger than the reply buffer", REPLY_STATUS "Content-Length: 4096\r\n\r\n[0.16",
     ".1.0]", false, -1},
    {"length with a plus sign", REPLY_STATUS "Content-Length: +2\r\n\r\n[0", ".16.1.0]", false, -1},
    {"hexadecimal length", REPLY_STATUS "Content-Length: 0x2\r\n\r\n", "[0.16.1.0]", false, -1},
    {"length followed by letters", REPLY_STATUS "Content-Length: 2ab\r\n\r\n[0", ".16.1.0]", false,
     -1},
    {"two lengths that differ", REPLY_STATUS "Content-Length: 2\r\nContent-Length: 10\r\n\r\n[0",
     ".16.1.0]", false, -1},

    // A reply without a status line is all body: it has no headers.
    {"bare reply with its version", "[0.16.1.0]", "", true, 1},
    {"bare reply, version not all in", "[0.16.", "1.0]", false, -1},
    {"bare reply holding a length line", "Content-Length: 0\r\n\r\n", "[0.16.1.0]", false, -1},
    {"bare reply with a blank line", "note\r\n\r\n[0.16", ".1.0]", false, -1},
    {"bare reply, older version", "version [0.15.0.0]", "", true, 0},
    {"part of a status line", "HTTP", "/1.1 200 OK\r\n", false, -1},
    {"nothing yet", "", "HTTP/1.1 200 OK\r\n", false, -1},
};

#undef REPLY_STATUS

} // namespace replycases
