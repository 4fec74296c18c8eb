// ServerAddress: the host and port of a search server, parsed from the server
// URL of an index library item. Servers speak Xapian's remote protocol over
// TCP (as xapian-tcpsrv serves it). Accepted forms:
//
//   tcp://host:port      host:port      tcp://host:port/
//
// where host is a name, an IPv4 address or a bracketed IPv6 address
// ("[::1]:7000") and port is 1 to 65535. Any other scheme is refused, since
// no other protocol is spoken. A plain value; any thread may use it.
#pragma once

#include <cstdint>
#include <string>

class ServerAddress {
  public:
    // Parses text into address. Returns false and sets error when the text is
    // not one of the accepted forms; address is then unchanged.
    static bool Parse(const std::string& text, ServerAddress& address, std::string& error);

    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }
    // "host:port", with an IPv6 host in brackets: the key of one server.
    std::string ToString() const;

  private:
    std::string host_;
    uint16_t port_ = 0;
};
