#!/bin/sh
# Fails unless the program given needs libc.so.6 and no other shared library.
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
if [ "$needed" != "libc.so.6" ]; then
    echo "$1 needs:"
    echo "$needed"
    exit 1
fi
