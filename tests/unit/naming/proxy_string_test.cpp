#include "naming/proxy_string.h"

#include "settings/app_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ProxyString, Forms)
{
    struct Case {
        bool using_;
        bool socks;
        QString address;
        quint16 port;
        QString expected;
    };
    const Case cases[] = {
        {false, false, u"10.0.0.1"_s, 8080, QString()},
        {false, true, u"10.0.0.1"_s, 1080, QString()},
        {true, false, u"10.0.0.1"_s, 8080, u"http://10.0.0.1:8080"_s},
        {true, true, u"proxy.lan"_s, 1080, u"socks=proxy.lan:1080"_s},
        // Nothing is checked: an empty address and port 0 still make a string.
        {true, false, QString(), 0, u"http://:0"_s},
        {true, true, u"h"_s, 65535, u"socks=h:65535"_s},
    };
    for (const Case& c : cases) {
        TAppSettings settings;
        settings.proxy_using = c.using_;
        settings.proxy_type = c.socks;
        settings.proxy_address = c.address;
        settings.proxy_port = c.port;
        settings.proxy_username = u"user"_s;
        settings.proxy_password = u"secret"_s;
        EXPECT_EQ(Proxy_string(settings), c.expected) << c.expected.toStdString();
    }
}

}  // namespace
