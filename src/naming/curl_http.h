#pragma once

#include <curl/curl.h>

// What every transfer of the program sets on its handle: HTTP and HTTPS only,
// redirects too (an address from the service never reads a local file or
// speaks another protocol), at most ten redirects, and no signals (transfers
// run on worker threads).
inline void restrictToHttp(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}
