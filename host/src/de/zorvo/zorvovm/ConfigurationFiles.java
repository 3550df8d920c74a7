package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileGate;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.SortedSet;
import java.util.TreeSet;
import java.util.zip.CRC32;

/**
 * The configuration blobs the host hands the controller from files the user names: the chain of
 * configuration records ({@code --config}: value presets, version texts) and the single blobs of
 * {@code --config-blob}. Each file is read and checked whole before the controller starts, so a
 * file the controller would not use is a user's error, not a configuration silently left out.
 */
final class ConfigurationFiles {
    /** The edition's customization id, four bytes (the remote procedures' version method tells it). */
    static final int CUSTOMIZATION_ID = 0x77F4ADED;
    /** One byte: bit 0 makes the controller a parameterization-only device (no return to the status screen). */
    static final int PARAMETERIZATION_ONLY = 0x72E87977;
    /** The longest chain the controller keeps. */
    static final int CHAIN_LIMIT = 65536;

    private static final int MAGIC = 0xCAFEFACE;
    private static final int HEADER = 28;
    private static final int END = 2;
    private static final int PRESET = 4;
    private static final int STRINGS = 5;
    private static final int BASE_SET = 1;
    private static final int SCHEMA_LAST = 9999;

    private ConfigurationFiles() {}

    /** A blob as handed over: its id and bytes, and what the host says it holds. */
    static final class Blob {
        final int id;
        final byte[] bytes;
        final String summary;

        Blob(int id, byte[] bytes, String summary) {
            this.id = id;
            this.bytes = bytes;
            this.summary = summary;
        }
    }

    /** The single blobs of --config-blob by name, and the length each must have. */
    static final String BLOB_NAMES = "customization-id (4 bytes) or parameterization-only (1 byte)";

    /** {@code --config FILE}: the record chain, checked as the controller loads it. */
    static Blob recordChain(Path file) {
        byte[] chain = read(file, CHAIN_LIMIT);
        return new Blob(Controller.RECORD_CHAIN_BLOB, chain, file + " (" + check(chain).summary() + ")");
    }

    /** {@code --config-blob NAME=FILE}. */
    static Blob namedBlob(String text) {
        int equals = text.indexOf('=');
        if (equals <= 0 || equals == text.length() - 1) {
            throw new UserError(ExitStatus.USAGE, "needs NAME=FILE, NAME " + BLOB_NAMES);
        }
        String name = text.substring(0, equals).trim();
        Path file = UserFiles.userPath(text.substring(equals + 1).trim());
        int id;
        int length;
        switch (name) {
            case "customization-id":
                id = CUSTOMIZATION_ID;
                length = 4;
                break;
            case "parameterization-only":
                id = PARAMETERIZATION_ONLY;
                length = 1;
                break;
            default:
                throw new UserError(ExitStatus.USAGE, "no configuration blob " + name + "; the blobs are " + BLOB_NAMES);
        }
        byte[] bytes = read(file, length);
        if (bytes.length != length) {
            throw new UserError(ExitStatus.REFUSED, file + " holds " + bytes.length + (bytes.length == 1 ? " byte" : " bytes")
                    + "; " + name + " is " + length + (length == 1 ? " byte" : " bytes"));
        }
        String summary = name + " " + (length == 4
                ? Long.toString(ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN).getInt() & 0xFFFFFFFFL)
                : (bytes[0] & 1) != 0 ? "on" : "off") + " from " + file;
        return new Blob(id, bytes, summary);
    }

    /** The file's bytes, at most {@code most}; a larger file or an endless stream is refused. */
    private static byte[] read(Path file, int most) {
        FileWatch.userFile(file, FileWatch.Kind.GIVEN);
        if (FileGate.isDirectory(file)) {
            throw new UserError(ExitStatus.FILE, file + " is a folder; name a file in it");
        }
        try {
            byte[] bytes = DataFile.readAtMost(file, most);
            if (bytes.length <= most) {
                return bytes;
            }
            String size = FileGate.isRegularFile(file) ? "holds " + FileGate.size(file) + " bytes, more than the " + most
                    : "gives more than the " + most + (most == 1 ? " byte" : " bytes");
            throw new UserError(ExitStatus.REFUSED, file + " " + size + " the controller takes");
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot read " + file + ": " + UserFiles.cause(e, file, false));
        }
    }

    /** What a chain holds: value presets (the base set, the sets Schema offers) and version texts. */
    static final class Contents {
        final boolean base;
        /** The numbers of the sets of value presets: Schema offers each, and 0 loads set 0 over the defaults. */
        final SortedSet<Integer> sets;
        final int strings;

        Contents(boolean base, SortedSet<Integer> sets, int strings) {
            this.base = base;
            this.sets = sets;
            this.strings = strings;
        }

        /** What the chain holds, in words. */
        String summary() {
            List<String> parts = new ArrayList<>();
            if (base || !sets.isEmpty()) {
                List<String> presets = new ArrayList<>();
                if (base) {
                    presets.add("base");
                }
                for (int set : sets) {
                    presets.add(Integer.toString(set));
                }
                parts.add("value presets " + String.join(", ", presets));
            }
            if (strings > 0) {
                parts.add("version texts");
            }
            return parts.isEmpty() ? "no records" : String.join("; ", parts);
        }
    }

    /**
     * Checks the chain record by record as the controller loads it (lengths, magic, both CRC-32,
     * an end record) and what it could not use: a preset of a set Schema cannot choose, of a
     * value the controller lacks, an order it never visits, bytes after the end. Returns what the
     * chain holds. The one reader of chains: the host reads the one it handed over by it too.
     */
    static Contents check(byte[] chain) {
        ByteBuffer in = ByteBuffer.wrap(chain).order(ByteOrder.LITTLE_ENDIAN);
        TreeSet<Integer> sets = new TreeSet<>();
        boolean base = false;
        int strings = 0;
        ValueNames names = null;
        int offset = 0;
        while (true) {
            String where = "the record at byte " + offset;
            int available = chain.length - offset;
            if (available < 8) {
                throw refused(offset == 0 ? "it is empty: a chain ends with an end record"
                        : "the chain ends without an end record");
            }
            if (in.getInt(offset) != MAGIC) {
                throw refused(where + " is no configuration record (no magic 0xCAFEFACE)");
            }
            long total = in.getInt(offset + 4) & 0xFFFFFFFFL;
            if (total > available) {
                throw refused(where + " is " + total + " bytes long, past the end of the file");
            }
            if (available < HEADER) {
                throw refused(where + ": its header is cut");
            }
            if (crc(chain, offset, 24) != (in.getInt(offset + 24) & 0xFFFFFFFFL)) {
                throw refused(where + ": the CRC-32 of its header does not match");
            }
            long payloadLength = in.getInt(offset + 16) & 0xFFFFFFFFL;
            if (total < payloadLength + HEADER) {
                throw refused(where + ": its payload of " + payloadLength + " bytes does not fit its length " + total);
            }
            int payload = offset + HEADER;
            if (crc(chain, payload, (int) payloadLength) != (in.getInt(offset + 20) & 0xFFFFFFFFL)) {
                throw refused(where + ": the CRC-32 of its payload does not match");
            }
            int type = in.getShort(offset + 8) & 0xFFFF;
            int subtype = in.getShort(offset + 10) & 0xFFFF;
            int order = chain[offset + 12];
            if (type == PRESET) {
                if (order < -100 || order > 100) {
                    throw refused(where + ": order " + order + " lies outside -100 to 100, so it is never applied");
                }
                if (subtype != BASE_SET && (subtype < 2 || subtype - 2 > SCHEMA_LAST)) {
                    throw refused(where + ": value presets of set " + (subtype - 2) + ", which Schema (0 to "
                            + SCHEMA_LAST + ") cannot choose");
                }
                if (payloadLength >= 4 && (payloadLength - 4) % 6 != 0) {
                    throw refused(where + ": its value presets end with a cut entry");
                }
                for (int at = payload + 4; at + 6 <= payload + payloadLength; at += 6) {
                    int id = in.getShort(at) & 0xFFFF;
                    if (names == null) {
                        names = ValueNames.load();
                    }
                    if (names.byId(id) == null) {
                        throw refused(where + ": a value preset of id " + id + ", which the controller does not have");
                    }
                }
                if (subtype == BASE_SET) {
                    base = true;
                } else {
                    sets.add(subtype - 2);
                }
            } else if (type == STRINGS) {
                strings++;
            }
            int start = offset;
            offset += (int) total;
            if (type == END) {
                if (offset != chain.length) {
                    int after = chain.length - offset;
                    throw refused(after + (after == 1 ? " byte follows" : " bytes follow") + " the end record at byte "
                            + start);
                }
                break;
            }
        }
        return new Contents(base, sets, strings);
    }

    private static long crc(byte[] bytes, int offset, int length) {
        CRC32 crc = new CRC32();
        crc.update(bytes, offset, length);
        return crc.getValue();
    }

    private static UserError refused(String why) {
        return new UserError(ExitStatus.REFUSED, "not a configuration the controller can use: " + why
                + " (tools/configrecords.py builds one)");
    }
}
