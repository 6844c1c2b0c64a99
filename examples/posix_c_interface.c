/* SPDX-License-Identifier: MIT */
/* Example: the POSIX-style C interface from a C program: compile, execute with sub-matches,
 * report an error through regerrorA, and free. The functions never throw; every failure is a
 * REG_ code. */
#include <tavix/cregex.hpp>

#include <stdio.h>

int main(void)
{
    regex_tA re;
    regmatch_t m[3];
    char message[256];
    const char* text = "contact: bob@example.org, alice@example.net";
    int rc = regcompA(&re, "([a-z]+)@([a-z.]+)", REG_EXTENDED);
    if (rc != 0) {
        regerrorA(rc, &re, message, sizeof message);
        fprintf(stderr, "compile failed: %s\n", message);
        return 1;
    }
    printf("groups: %d\n", (int)re.re_nsub);
    if (regexecA(&re, text, 3, m, 0) == 0) {
        printf("match %d..%d: %.*s\n", (int)m[0].rm_so, (int)m[0].rm_eo, (int)(m[0].rm_eo - m[0].rm_so),
               text + m[0].rm_so);
        printf("user: %.*s, domain: %.*s\n", (int)(m[1].rm_eo - m[1].rm_so), text + m[1].rm_so,
               (int)(m[2].rm_eo - m[2].rm_so), text + m[2].rm_so);
    }
    regfreeA(&re);

    /* A bad pattern comes back as a code with a message. */
    rc = regcompA(&re, "a(b", REG_EXTENDED);
    regerrorA(rc, &re, message, sizeof message);
    printf("bad pattern: code %d: %s\n", rc, message);
    if (rc == 0)
        regfreeA(&re);
    return 0;
}
