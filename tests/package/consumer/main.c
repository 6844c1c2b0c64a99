/* SPDX-License-Identifier: MIT */
/* A C program built against an installed copy of the library through its C interface. */
#include <tavix/cregex.hpp>

#include <stdio.h>

int main(void)
{
    regex_tA re;
    regmatch_t m[2];
    if (regcompA(&re, "([a-z]+)@example", REG_EXTENDED) != 0)
        return 1;
    const int rc = regexecA(&re, "mail bob@example.org", 2, m, 0);
    regfreeA(&re);
    if (rc != 0 || m[1].rm_so != 5 || m[1].rm_eo != 8)
        return 1;
    printf("C consumer ok\n");
    return 0;
}
