// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Zemvar Notes authors
#include "telemetry/korvit_configuration.h"

#include <gtest/gtest.h>

namespace zemvar::telemetry {
namespace {

// Every rule a configuration must meet, and where the events of a valid one go.
TEST(KorvitConfiguration, AcceptsOnlyPlainHttpsEndpointsAndSingleLineKeys) {
    const struct {
        const char* endpoint;
        const char* key;
        const char* eventsUrl; // nullptr: no configuration
    } cases[] = {
        {"https://korvit.example/api", "k", "https://korvit.example/api/v1/events"},
        {"https://korvit.example/api/", "k", "https://korvit.example/api/v1/events"},
        {"https://korvit.example", "k", "https://korvit.example/v1/events"},
        {"https://127.0.0.1:8443", "a key with spaces", "https://127.0.0.1:8443/v1/events"},
        {"https://[::1]:8443/", "k", "https://[::1]:8443/v1/events"},
        {"https://korvit.example/a%20b", "k", "https://korvit.example/a%20b/v1/events"},
        {"http://korvit.example", "k", nullptr},
        {"HTTPS://korvit.example", "k", nullptr},
        {"ftp://korvit.example", "k", nullptr},
        {"korvit.example/api", "k", nullptr},
        {"not a url", "k", nullptr},
        {"https://korvit.example/a b", "k", nullptr},
        {"https://korvit.example/%zz", "k", nullptr},
        {"https://korvit.example:80a", "k", nullptr},
        {"https://[::1", "k", nullptr},
        {"https://korvit.example/[api]", "k", nullptr},
        {"", "k", nullptr},
        {"https://", "k", nullptr},
        {"https:///api", "k", nullptr},
        {"https:korvit.example", "k", nullptr},
        {"https://user@korvit.example", "k", nullptr},
        {"https://user:secret@korvit.example", "k", nullptr},
        {"https://:secret@korvit.example", "k", nullptr},
        {"https://korvit.example/api?a=1", "k", nullptr},
        {"https://korvit.example/api#top", "k", nullptr},
        {"https://korvit.example", "", nullptr},
        {"https://korvit.example", "two\nlines", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.endpoint) + " / " + c.key);
        const auto configuration = KorvitConfiguration::make(c.endpoint, c.key);
        ASSERT_EQ(configuration.has_value(), c.eventsUrl != nullptr);
        if (configuration) {
            EXPECT_EQ(configuration->url("v1/events"), c.eventsUrl);
            EXPECT_EQ(configuration->key(), c.key);
        }
    }
}

} // namespace
} // namespace zemvar::telemetry
