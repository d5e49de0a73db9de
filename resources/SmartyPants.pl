#!/usr/bin/perl
#
# SmartyPants.pl - typographic punctuation for HTML, written for Quorvel Author.
#
# Reads HTML from the files named as arguments, or from standard input when there are none, and writes it to
# standard output with straight double and single quotes turned into curly ones, apostrophes into right single
# quotes, "---" into an em dash, "--" into an en dash and "..." (or ". . .") into an ellipsis. The new
# characters are written as numeric character references, so the output is right in any encoding.
#
# Tags and comments are never changed, and neither is anything inside a code, pre, kbd, script or style
# element. Whether a quote opens or closes is decided by the character in front of it, also across tags: a
# quote at the start of a paragraph or a list item opens, one after an emphasised word closes.

use strict;
use warnings;

my %character = (
    lsquo  => '&#8216;',
    rsquo  => '&#8217;',
    ldquo  => '&#8220;',
    rdquo  => '&#8221;',
    ndash  => '&#8211;',
    mdash  => '&#8212;',
    hellip => '&#8230;',
);

# Elements whose contents are code or data, not prose.
my $verbatim = qr/code|pre|kbd|script|style/i;

# Elements that begin or end a block of text: a quote after one of them stands at the start of a block.
my $block = qr/p|div|h[1-6]|li|ul|ol|dl|dt|dd|blockquote|table|thead|tbody|tr|td|th|caption|br|hr|pre|
               figure|figcaption|section|article|aside|header|footer|nav|main|body|html|head|title/xi;

binmode STDIN;
binmode STDOUT;

my $input = '';
if (@ARGV) {
    for my $name (@ARGV) {
        open(my $in, '<:raw', $name) or die "SmartyPants.pl: cannot open $name: $!\n";
        local $/;
        $input .= <$in>;
        close($in);
    }
} else {
    local $/;
    $input = <STDIN>;
    $input = '' unless defined $input;
}

# Text that is valid UTF-8 is read as characters, so that letters beyond ASCII count as letters; anything
# else is worked on byte by byte and passed through unchanged.
my $text = $input;
my $unicode = utf8::decode($text);
binmode(STDOUT, ':encoding(UTF-8)') if $unicode;

my $word = $unicode ? qr/[\p{L}\p{N}\p{M}_]/ : qr/[A-Za-z0-9_\x80-\xff]/;
my $opening = $unicode ? qr/[\s\x{A0}(\[{\-\x{2012}-\x{2015}\x{201C}\x{2018}\x{AB}\x{2039}]/ : qr/[\s(\[{\-]/;

# The kind of place a character leaves behind it: 'open' at the start of a block, after white space, an
# opening bracket, a dash or an opening quote; 'word' after a letter or digit; 'close' after anything else.
sub kind_after {
    my ($c) = @_;
    return 'open' if $c =~ $opening;
    return 'word' if $c =~ $word;
    return 'close';
}

# The kind after a character reference such as "&nbsp;" or "&#8220;" that ends the text before a quote.
sub kind_after_reference {
    my ($name) = @_;
    $name = lc $name;
    return 'open' if $name =~ /^(?:nbsp|#160|#xa0|ndash|mdash|#821[12]|#x201[34]|ldquo|lsquo|#822[04]|#x201[8c]|laquo)$/;
    return 'close';
}

# An apostrophe that stands for left-out letters at the start of a word: '90s, 'tis, 'em, rock 'n' roll.
my $elision = qr/^(?:\d\ds?\b|tis\b|twas\b|em\b|n\b|round\b|cause\b)/i;

sub educate {
    my ($s, $before) = @_;
    my $out = '';
    my $from = 0;
    my $last_kind = $before;    # the kind after the last character handled
    my $last_end = 0;           # where the character of $last_kind ends
    while ($s =~ /(['"])/g) {
        my $at = $-[0];
        my $quote = $1;
        my $kind;
        if ($at == 0) {
            $kind = $before;
        } elsif ($at == $last_end) {
            $kind = $last_kind;    # right after a quote just educated
        } else {
            my $c = substr($s, $at - 1, 1);
            if ($c eq ';' && substr($s, $at > 12 ? $at - 12 : 0, $at > 12 ? 12 : $at) =~ /&([#\w]+);\z/) {
                $kind = kind_after_reference($1);
            } else {
                $kind = kind_after($c);
            }
        }
        my $curly;
        if ($quote eq '"') {
            $curly = $kind eq 'open' ? 'ldquo' : 'rdquo';
        } elsif ($kind eq 'open') {
            $curly = substr($s, $at + 1, 8) =~ $elision ? 'rsquo' : 'lsquo';
        } else {
            $curly = 'rsquo';
        }
        $out .= substr($s, $from, $at - $from) . $character{$curly};
        $from = $at + 1;
        $last_end = $at + 1;
        $last_kind = ($curly eq 'ldquo' || $curly eq 'lsquo') ? 'open' : 'close';
    }
    $out .= substr($s, $from);

    # What the next text finds in front of it.
    my $after;
    if ($s eq '') {
        $after = $before;
    } elsif ($last_end == length($s)) {
        $after = $last_kind;
    } else {
        $after = kind_after(substr($s, -1));
    }

    $out =~ s/---/$character{mdash}/g;
    $out =~ s/--/$character{ndash}/g;
    $out =~ s/\.\.\.|\. \. \./$character{hellip}/g;
    return ($out, $after);
}

my $output = '';
my $verbatim_depth = 0;
my $kind = 'open';
while ($text =~ /\G(<!--.*?-->|<![^>]*>|<\?.*?\?>|<\/?[A-Za-z][^>]*>|[^<]+|<)/gcs) {
    my $token = $1;
    if ($token =~ /^<(\/?)($verbatim)\b/) {
        if ($1) {
            $verbatim_depth-- if $verbatim_depth > 0;
        } elsif ($token !~ m{/>\z}) {
            $verbatim_depth++;
        }
    }
    if ($token =~ /^</ && length($token) > 1) {
        $kind = 'open' if $token =~ /^<\/?(?:$block)\b/;
        $output .= $token;
    } elsif ($verbatim_depth > 0) {
        $output .= $token;
        $kind = kind_after(substr($token, -1)) if length $token;
    } else {
        my $educated;
        ($educated, $kind) = educate($token, $kind);
        $output .= $educated;
    }
}
# Anything the tokens did not cover (there is none for well-formed input) goes out unchanged.
$output .= substr($text, pos($text) // 0);

print $output;
exit 0;
