#!/usr/bin/python3
"""Removes one version requirement (e.g. GLIBC_2.38 of libc.so.6) from a shared library.

The library's symbols that were bound to that version become unversioned, so the dynamic
linker takes them from whichever loaded object defines them (for us: a small compatibility
object linked into our programs). Edits the file in place; running it again on an edited
file changes nothing and exits 0.

    drop-version-need.py LIBRARY NEEDED_FILE VERSION_NAME
"""
import struct
import sys

SHT_GNU_VERNEED = 0x6FFFFFFE
SHT_GNU_VERSYM = 0x6FFFFFFF
VER_NDX_GLOBAL = 1


def fail(message):
    sys.exit(f"drop-version-need: {message}")


def c_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode()


def sections(data):
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        fail("not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    result = []
    for i in range(shnum):
        # sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, ...
        _, kind, _, _, offset, size, link, info = struct.unpack_from("<IIQQQQII", data, shoff + i * shentsize)
        result.append({"type": kind, "offset": offset, "size": size, "link": link, "info": info})
    return result


def main():
    if len(sys.argv) != 4:
        fail("usage: drop-version-need.py LIBRARY NEEDED_FILE VERSION_NAME")
    path, needed_file, version_name = sys.argv[1:]
    data = bytearray(open(path, "rb").read())
    table = sections(data)
    verneed = next((s for s in table if s["type"] == SHT_GNU_VERNEED), None)
    versym = next((s for s in table if s["type"] == SHT_GNU_VERSYM), None)
    if verneed is None or versym is None:
        fail("no version tables")
    strtab = table[verneed["link"]]["offset"]

    # Walk the Verneed chain (vn_version, vn_cnt, vn_file, vn_aux, vn_next) and each one's
    # Vernaux chain (vna_hash, vna_flags, vna_other, vna_name, vna_next).
    need = verneed["offset"]
    for _ in range(verneed["info"]):
        _, count, file_name, aux_rel, next_need = struct.unpack_from("<HHIII", data, need)
        if c_string(data, strtab + file_name) == needed_file:
            previous = None
            aux = need + aux_rel
            for _ in range(count):
                _, _, other, name, next_aux = struct.unpack_from("<IHHII", data, aux)
                if c_string(data, strtab + name) == version_name:
                    if count == 1:
                        fail(f"{version_name} is the only version needed from {needed_file}")
                    # Unlink the entry from the chain.
                    if previous is None:
                        struct.pack_into("<I", data, need + 8, aux_rel + next_aux)
                    else:
                        prev_next, = struct.unpack_from("<I", data, previous + 12)
                        struct.pack_into("<I", data, previous + 12, 0 if next_aux == 0 else prev_next + next_aux)
                    struct.pack_into("<H", data, need + 2, count - 1)
                    # Symbols bound to the removed index become unversioned.
                    rebound = 0
                    for off in range(versym["offset"], versym["offset"] + versym["size"], 2):
                        ndx, = struct.unpack_from("<H", data, off)
                        if ndx & 0x7FFF == other:
                            struct.pack_into("<H", data, off, VER_NDX_GLOBAL)
                            rebound += 1
                    open(path, "wb").write(data)
                    print(f"drop-version-need: removed {version_name} of {needed_file}; "
                          f"{rebound} symbol(s) now unversioned")
                    return
                previous = aux
                aux += next_aux
        if next_need == 0:
            break
        need += next_need
    print(f"drop-version-need: {path} needs no {version_name} of {needed_file}; nothing to do")


if __name__ == "__main__":
    main()
