#pragma once
// Small text rules every outgoing mail follows: the date header, UTF-8 in header fields,
// header texts that cannot start a second header or command, line ends and dot-stuffing.
#include <cstdint>
#include <string>

namespace mail {

// RFC 5322 date of `seconds` in local time, English names whatever the locale, numeric
// zone: "Sun, 07 Mar 2004 09:05:03 +0100".
std::string FormatMailDate(int64_t seconds);

// True when `text` holds a CR or LF, which would end a header line or an SMTP command early.
bool HasLineBreak(const std::string& text);
bool IsAscii(const std::string& text);
// True when `text` ends with CR LF.
bool EndsWithLineBreak(const std::string& text);

// A header value as it may stand in a header: ASCII text unchanged, UTF-8 text as RFC 2047
// encoded words ("=?UTF-8?B?...?="), each cut at a character boundary and folded onto lines
// of their own.
std::string HeaderText(const std::string& text);

// One recipient as a header lists it: "name<address>", just "<address>" without a name; a
// UTF-8 name encoded, with a blank before the bracket so that it is read as encoded.
std::string AddressText(const std::string& address, const std::string& name);

// CR LF for every line end (CR LF, a lone LF or a lone CR).
std::string NormaliseLineEnds(const std::string& text);

// The mail data as SMTP carries it: every line that begins with "." gets one more in front
// (RFC 5321), so no line of the mail can end the data early.
std::string DotStuff(const std::string& data);

// This computer's name for HELO: at most 80 bytes of letters, digits, '-' and '.', else
// "localhost".
std::string HeloName();

// A client's error text for a log line: `error`, and the system's `reason` in brackets after
// it when there is one ("Unable to connect to server (Connection refused)").
std::string WithReason(const std::string& error, const std::string& reason);

}  // namespace mail
