#pragma once

#include <QByteArray>
#include <QString>

struct TAppSettings;

// The proxy settings as one text: empty when no proxy is used, else
// "http://ADDRESS:PORT" for an HTTP proxy or "socks=ADDRESS:PORT" for a SOCKS4
// proxy. The address is taken as typed and nothing is checked. The user name and
// password never go into it.
QString Proxy_string(const TAppSettings& settings);

// A proxy string as libcurl's CURLOPT_PROXY takes it: "socks=A:P" is the
// Windows proxy-list spelling, libcurl takes the protocol from a scheme
// ("socks4://A:P"); an HTTP proxy string stays as it is.
QByteArray curlProxyAddress(const QString& proxy);
