#include "diagnostics/url_credentials.h"

#include <gtest/gtest.h>

using diagnostics::withoutUrlCredentials;

TEST(WithoutUrlCredentials, UserAndPasswordLeaveEveryUrlOfTheText) {
    EXPECT_EQ(withoutUrlCredentials(L"http://user:secret@host:8080/rel/version_info.xml"),
              L"http://host:8080/rel/version_info.xml");
    EXPECT_EQ(withoutUrlCredentials(L"https://user@host"), L"https://host");
    // A password may hold "@" (and ":"): everything up to the last "@" of the authority goes.
    EXPECT_EQ(withoutUrlCredentials(L"ftp://u:p@ss:w@host?q=a@b"), L"ftp://host?q=a@b");
    EXPECT_EQ(withoutUrlCredentials(L"404 error: Not Found: http://a:b@h/x.dll. then http://c:d@i/y"),
              L"404 error: Not Found: http://h/x.dll. then http://i/y");
}

TEST(WithoutUrlCredentials, TextWithoutCredentialsIsUnchanged) {
    for (const wchar_t* text : {L"", L"C:\\dl\\Setup.msi", L"http://host/a@b", L"mailto:someone@host",
                                L"http://host/path?who=me@there#x@y", L"a://"})
        EXPECT_EQ(withoutUrlCredentials(text), text);
}
