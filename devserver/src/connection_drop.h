#pragma once

namespace turnora::devserver {

// Shuts down, in both directions, this process's TCP connection whose local
// and peer ports are the given ones, so the peer sees the connection close
// without an answer. The HTTP library still owns and closes the descriptor.
// Returns false when no such connection is found.
bool drop_connection(int local_port, int peer_port);

}  // namespace turnora::devserver
