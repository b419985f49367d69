// The line's floor for a full read or write of the radio: the time every byte of the transfer
// needs on the line at 9600 baud plus the protocol's 30 ms pauses.
#pragma once

// Bytes on the line in a read or a write: request 5, ready reply 7, ACK, 32 blocks of 133
// bytes each with its acknowledgement, end frame 5 and its acknowledgement.
constexpr int bytes_on_line = 5 + 7 + 1 + 32 * (133 + 1) + 5 + 1;
constexpr int read_pauses = 1 + 32 + 1;
constexpr int write_pauses = 2;

inline double floor_seconds(int pauses)
{
    return bytes_on_line * 10.0 / 9600.0 + pauses * 0.030;
}
