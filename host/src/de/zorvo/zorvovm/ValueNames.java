package de.zorvo.zorvovm;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;
import java.util.TreeMap;

/**
 * The controller's value names and ids: the listing that the build writes from the value list into
 * this jar ({@code value-names.tsv}: id, name and type per line). The library's value functions take
 * ids; this lets a person name the values.
 */
public final class ValueNames {
    /** The listing inside the jar, beside this class. */
    public static final String RESOURCE = "value-names.tsv";

    /** One value: id, name and its type as the value list writes it (i16, u8, bit0, raw32, blob12, ...). */
    public static final class Entry {
        public final int id;
        public final String name;
        public final String type;

        Entry(int id, String name, String type) {
            this.id = id;
            this.name = name;
            this.type = type;
        }

        /** Bytes of a raw or byte-block value, read and written in 4-byte words; 0 for other values. */
        public int blockLength() {
            for (String prefix : new String[] {"raw", "blob"}) {
                if (type.startsWith(prefix)) {
                    return Integer.parseInt(type.substring(prefix.length()));
                }
            }
            return 0;
        }

        /** A raw block that holds a text. */
        public boolean isText() {
            return type.startsWith("raw");
        }
    }

    private final Map<String, Entry> byName = new HashMap<>();
    private final Map<Integer, Entry> byId = new TreeMap<>();

    private ValueNames() {}

    /** The listing of this jar. */
    public static ValueNames load() {
        InputStream stream = ValueNames.class.getResourceAsStream(RESOURCE);
        if (stream == null) {
            throw new IllegalStateException("the jar lacks " + RESOURCE);
        }
        ValueNames names = new ValueNames();
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(stream, StandardCharsets.UTF_8))) {
            String line;
            while ((line = reader.readLine()) != null) {
                String[] fields = line.split("\t");
                if (fields.length < 3 || fields[0].startsWith("#")) {
                    continue;
                }
                Entry entry = new Entry(Integer.parseInt(fields[0]), fields[1], fields[2]);
                names.byName.put(entry.name, entry);
                names.byId.put(entry.id, entry);
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return names;
    }

    public int size() {
        return byId.size();
    }

    /** The value of that exact name, or null. */
    public Entry byName(String name) {
        return byName.get(name);
    }

    /** The value of that id, or null. */
    public Entry byId(int id) {
        return byId.get(id);
    }

    /**
     * A value as a person names it: its name or its id, optionally followed by ":WORD", the 4-byte
     * word of a raw or byte-block value. Throws IllegalArgumentException for a value the listing
     * does not hold or a word outside the block.
     */
    public Request parse(String text) {
        String reference = text;
        int word = -1;
        int colon = text.indexOf(':');
        if (colon >= 0) {
            reference = text.substring(0, colon);
            word = parseNumber(text.substring(colon + 1), "word", text);
        }
        Entry entry = reference.chars().allMatch(Character::isDigit) && !reference.isEmpty()
                ? byId(parseNumber(reference, "id", text))
                : byName(reference);
        if (entry == null) {
            throw new IllegalArgumentException("no value " + reference);
        }
        if (word >= 0) {
            if (entry.blockLength() == 0) {
                throw new IllegalArgumentException(entry.name + " has no words; name it without \":" + word + "\"");
            }
            if (word * 4 >= entry.blockLength() || word > 0xFF) {
                throw new IllegalArgumentException(entry.name + " has " + (entry.blockLength() + 3) / 4 + " words");
            }
        }
        return new Request(entry, word);
    }

    private static int parseNumber(String text, String what, String whole) {
        try {
            int number = Integer.parseInt(text);
            if (number >= 0) {
                return number;
            }
        } catch (NumberFormatException e) {
            // Reported below.
        }
        throw new IllegalArgumentException("not a " + what + " in " + whole);
    }

    /** A parsed value reference; {@code word} is -1 for the whole value. */
    public static final class Request {
        public final Entry entry;
        public final int word;

        Request(Entry entry, int word) {
            this.entry = entry;
            this.word = word;
        }

        /** The request words of the library's value functions: id, and the word in bits 16..23. */
        public int[] requestWords() {
            if (word >= 0) {
                return new int[] {entry.id | word << 16};
            }
            int words = (entry.blockLength() + 3) / 4;
            if (words == 0) {
                return new int[] {entry.id};
            }
            int[] requests = new int[words];
            for (int i = 0; i < words; i++) {
                requests[i] = entry.id | i << 16;
            }
            return requests;
        }
    }
}
