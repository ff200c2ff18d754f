#!/usr/bin/perl
# The same dump as isisdump ("[RECORD n]", then "<tag>text</tag>" per field, then two empty
# lines), made with Debian's Biblio::Isis: the baseline for isisdump's speed.
use strict;
use warnings;
use Biblio::Isis;

my $db = shift or die "usage: perl_dump.pl DBPATH_WITHOUT_EXTENSION OUTPUT\n";
my $out = shift or die "usage: perl_dump.pl DBPATH_WITHOUT_EXTENSION OUTPUT\n";
local $SIG{__WARN__} = sub { };    # deleted and unused MFNs are reported as warnings
my $isis = Biblio::Isis->new(isisdb => $db) or die "cannot open $db\n";
open(my $fh, '>:raw', $out) or die "cannot write $out\n";
for my $mfn (1 .. $isis->count) {
    print $fh "[RECORD $mfn]\n";
    my $rec = $isis->fetch($mfn);
    if ($rec) {
        for my $tag (sort { $a <=> $b } keys %$rec) {
            print $fh "<$tag>$_</$tag>\n" for @{ $rec->{$tag} };
        }
    }
    print $fh "\n\n";
}
close $fh;
