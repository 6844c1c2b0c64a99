#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# Doxygen input filter for the public headers: prints a header with its plain // comments read as
# documentation, so that the API reference comes from the comments the code already carries and
# the headers need no second comment syntax. Never changes the code itself.
#   - the comment block under the licence line describes the file (\file);
#   - a whole-line comment at namespace or class scope documents what follows it;
#   - a comment after a declaration on the same line documents that declaration (///<), and a
#     comment line aligned under it continues it;
#   - comments inside function bodies and braced initialisers stay implementation notes;
#   - Doxygen's command and markup characters in the converted text print as written, except
#     inside `code spans`, which Doxygen already prints verbatim.
use strict;
use warnings;

# Escapes what Doxygen would otherwise read as commands, HTML, links or headings.
sub escape {
    my ($text) = @_;
    # A comment of punctuation alone (a role's default character) would read as list markup.
    return "`$text`" if $text !~ /[\w`]/;
    my @parts = split /(`[^`]*`)/, $text;
    for my $part (@parts) {
        next if $part =~ /^`/;
        $part =~ s/([\\@<>&#%"])/\\$1/g;
    }
    return join '', @parts;
}

# True when the statement that a "{" opens is a scope holding declarations (namespace, class,
# struct, union, enum, extern "C"), false for a function body or an initialiser.
sub is_declarative {
    my ($statement) = @_;
    1 while $statement =~ s/\btemplate\s*(<(?:[^<>]++|(?1))*>)//;
    return 1 if $statement =~ /\b(?:namespace|class|struct|union|enum)\b/ && $statement !~ /[(=]/;
    return 1 if $statement =~ /\bextern\s*$/;    # the "C" is stripped with the other literals
    return 0;
}

my $in_file_header = 1;     # still reading the comment block that opens the file
my @scopes;                 # one entry per open brace: 1 declarative, 0 body or initialiser
my $statement = '';         # code since the last ";", "{" or "}", literals and comments removed
my $trailing_column = -1;   # column of the last line's converted trailing comment, or -1

while (my $line = <>) {
    chomp $line;
    if ($. == 1 && $line =~ m{^// SPDX}) {
        print "$line\n";
        next;
    }
    if ($in_file_header) {
        if ($line =~ m{^//(?![/!])\s?(.*)$}) {
            print "/// \\file\n" if $in_file_header == 1;
            $in_file_header = 2;
            print "/// ", escape($1), "\n";
            next;
        }
        $in_file_header = 0;
    }
    my $in_body = grep { !$_ } @scopes;

    if ($line =~ m{^(\s*)//(?![/!])\s?(.*)$}) {
        my ($indent, $text) = ($1, $2);
        if ($in_body || $text !~ /\w/) {
            print "$line\n";
        } elsif (length($indent) == $trailing_column) {
            print "$indent///< ", escape($text), "\n";
        } else {
            print "$indent/// ", escape($text), "\n";
            $trailing_column = -1;
        }
        next;
    }
    $trailing_column = -1;
    if ($line =~ /^\s*#/) {
        print "$line\n";
        next;
    }

    my $code = $line;
    $code =~ s/"(?:[^"\\]|\\.)*"/""/g;
    $code =~ s/'(?:[^'\\]|\\.)*'/''/g;
    my $comment_at = index($code, '//');
    if ($comment_at >= 0 && !$in_body && $code !~ m{^\s*\}} && substr($code, 0, $comment_at) =~ /\S/
        && $line =~ m{^(.*?\S\s+)//(?![/!])\s?(.*)$} && length($1) == $comment_at) {
        my ($before, $text) = ($1, $2);
        print $before, "///< ", escape($text), "\n";
        $trailing_column = $comment_at;
    } else {
        print "$line\n";
    }
    $code = substr($code, 0, $comment_at) if $comment_at >= 0;

    for my $c (split //, $code) {
        if ($c eq '{') {
            push @scopes, is_declarative($statement);
            $statement = '';
        } elsif ($c eq '}') {
            pop @scopes;
            $statement = '';
        } elsif ($c eq ';') {
            $statement = '';
        } else {
            $statement .= $c;
        }
    }
    $statement .= ' ';
}
