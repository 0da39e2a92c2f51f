// Networking: IP and socket addresses, TCP and UDP sockets, name resolution.
// The names of the submodules are all reachable as `tarn::std::net::<Name>`.
#pragma once

#include "tarn/std/net/addr.hpp"
#include "tarn/std/net/ip.hpp"
#include "tarn/std/net/parser.hpp"
#include "tarn/std/net/shutdown.hpp"
#include "tarn/std/net/tcp.hpp"
#include "tarn/std/net/udp.hpp"

namespace tarn::std::net {
using addr::SocketAddr;
using addr::SocketAddrs;
using addr::SocketAddrV4;
using addr::SocketAddrV6;
using addr::to_socket_addrs;
using addr::ToSocketAddrs;
using ip::IpAddr;
using ip::Ipv4Addr;
using ip::Ipv6Addr;
using ip::Ipv6MulticastScope;
using parser::AddrParseError;
using tcp::Incoming;
using tcp::TcpListener;
using tcp::TcpStream;
using udp::UdpSocket;
}  // namespace tarn::std::net
