package de.zorvo.zorvovm;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Objects;
import java.util.TreeMap;
import java.util.regex.Pattern;
import java.util.stream.Collectors;

/**
 * The controller's value names and ids: the listing that the build writes from the value list into
 * this jar ({@code value-names.tsv}: id, name and type per line). The library's value functions take
 * ids; this lets a person name the values.
 */
public final class ValueNames {
    /** The listing inside the jar, beside this class. */
    public static final String RESOURCE = "value-names.tsv";
    /**
     * System property with the path of the same listing as a file of its own (the launcher sets it):
     * read as a file, it costs a value command a tenth of what the jar's resource does (the jar
     * is opened for it alone, as the classes come from the class archive).
     */
    static final String FILE_PROPERTY = "zorvovm.names";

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

        /** A group of other values: it holds nothing itself. */
        public boolean isGroup() {
            return type.equals("group");
        }

        /** A raw block that holds a text. */
        public boolean isText() {
            return type.startsWith("raw");
        }
    }

    /**
     * The listing's bytes as they stand: a command that names a few values finds each by a binary
     * search of its two parts (the lines in id order, then each name with its id in the order of
     * its lower case), without taking the whole listing apart or even decoding it (either costs a
     * short command most of its time). The maps are made on the first need of all names.
     */
    private final byte[] bytes;
    /** Where the lines in id order begin and end, and where the names' part ends; -1: no names' part. */
    private final int entriesStart;
    private final int entriesEnd;
    private final int namesEnd;
    /** The listing decoded, for the maps and a listing without the names' part. */
    private volatile String listing;

    /** The header's words before the byte where the names' part begins (ten digits). */
    private static final String NAMES_FROM = "by name from byte ";

    /** The listing taken apart. */
    private static final class Maps {
        final Map<String, Entry> byName = new HashMap<>();
        /** Names in lower case; a name that two values share apart from case is not here. */
        final Map<String, Entry> byLowerName = new HashMap<>();
        final Map<Integer, Entry> byId = new TreeMap<>();
    }

    private volatile Maps maps;

    private ValueNames(byte[] bytes) {
        this.bytes = bytes;
        int headerEnd = indexOf((byte) '\n', 0, bytes.length);
        int namesStart = -1;
        if (headerEnd > 0 && bytes[0] == '#') {
            String header = new String(bytes, 0, headerEnd, StandardCharsets.UTF_8);
            int at = header.indexOf(NAMES_FROM);
            if (at >= 0 && header.length() >= at + NAMES_FROM.length() + 10) {
                try {
                    namesStart = Integer.parseInt(header, at + NAMES_FROM.length(), at + NAMES_FROM.length() + 10, 10);
                } catch (NumberFormatException e) {
                    namesStart = -1;
                }
            }
        }
        if (namesStart <= headerEnd || namesStart > bytes.length || bytes[namesStart - 1] != '\n') {
            namesStart = -1;
        }
        entriesStart = headerEnd + 1;
        entriesEnd = namesStart < 0 ? bytes.length : namesStart;
        namesEnd = namesStart < 0 ? -1 : bytes.length;
    }

    /**
     * The listing read once for the file it was read from (the property's): the start, the console
     * and the value commands each ask for it.
     */
    private static volatile Loaded loaded;

    private record Loaded(String file, ValueNames names) {}

    /** The listing of this jar. */
    public static ValueNames load() {
        String file = System.getProperty(FILE_PROPERTY);
        Loaded known = loaded;
        if (known == null || !Objects.equals(known.file, file)) {
            known = new Loaded(file, read(file));
            loaded = known;
        }
        return known.names;
    }

    private static ValueNames read(String file) {
        if (file != null) {
            try {
                return new ValueNames(Files.readAllBytes(Path.of(file)));
            } catch (IOException | RuntimeException e) {
                // The jar's own listing, as without the file.
            }
        }
        InputStream stream = ValueNames.class.getResourceAsStream(RESOURCE);
        if (stream == null) {
            throw new IllegalStateException("the jar lacks " + RESOURCE);
        }
        try (stream) {
            return new ValueNames(stream.readAllBytes());
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private int indexOf(byte b, int from, int to) {
        for (int i = from; i < to; i++) {
            if (bytes[i] == b) {
                return i;
            }
        }
        return -1;
    }

    private String listing() {
        String current = listing;
        if (current == null) {
            current = new String(bytes, 0, entriesEnd, StandardCharsets.UTF_8);
            listing = current;
        }
        return current;
    }

    /** The end of the line that starts at {@code start}, before its line break. */
    private static int lineEnd(String text, int start) {
        int end = text.indexOf('\n', start);
        return end < 0 ? text.length() : end;
    }

    /** The entry of the line from {@code start} to {@code end}, or null for a comment or a short line. */
    private static Entry entryOf(String text, int start, int end) {
        if (end > start && text.charAt(end - 1) == '\r') {
            end--;
        }
        int first = text.indexOf('\t', start);
        int second = first < 0 || first >= end ? -1 : text.indexOf('\t', first + 1);
        if (text.startsWith("#", start) || second < 0 || second >= end) {
            return null;
        }
        int third = text.indexOf('\t', second + 1);
        if (third < 0 || third > end) {
            third = end;
        }
        return new Entry(Integer.parseInt(text, start, first, 10), text.substring(first + 1, second),
                text.substring(second + 1, third));
    }

    private Maps maps() {
        Maps current = maps;
        if (current != null) {
            return current;
        }
        current = new Maps();
        String text = listing();
        for (int start = 0; start < text.length(); ) {
            int end = lineEnd(text, start);
            Entry entry = entryOf(text, start, end);
            if (entry != null) {
                current.byName.put(entry.name, entry);
                current.byId.put(entry.id, entry);
                String lower = entry.name.toLowerCase(Locale.ROOT);
                // A name that two or more values share apart from case stays null.
                current.byLowerName.put(lower, current.byLowerName.containsKey(lower) ? null : entry);
            }
            start = end + 1;
        }
        maps = current;
        return current;
    }

    /** The start of the line that holds {@code at}, not before {@code from}. */
    private int lineStart(int at, int from) {
        while (at > from && bytes[at - 1] != '\n') {
            at--;
        }
        return at;
    }

    /** The end of the line that starts at {@code start} (its line break, or {@code to}). */
    private int lineEnd(int start, int to) {
        int end = indexOf((byte) '\n', start, to);
        return end < 0 ? to : end;
    }

    /** The entry of the id by a binary search of the lines in id order, or null. */
    private Entry searchId(int id) {
        int low = entriesStart;
        int high = entriesEnd;
        while (low < high) {
            int start = lineStart(low + (high - low) / 2, low);
            int end = lineEnd(start, high);
            long lineId = 0;
            int at = start;
            for (; at < end && bytes[at] >= '0' && bytes[at] <= '9' && lineId <= Integer.MAX_VALUE; at++) {
                lineId = lineId * 10 + (bytes[at] - '0');
            }
            if (at == start || at == end || bytes[at] != '\t') {
                // Not a line of the generator's: the listing is taken apart instead.
                return maps().byId.get(id);
            }
            if (lineId == id) {
                return entryOf(new String(bytes, start, end - start, StandardCharsets.UTF_8), 0, end - start);
            }
            if (lineId < id) {
                low = end + 1;
            } else {
                high = start;
            }
        }
        return null;
    }

    private static byte lower(byte b) {
        return b >= 'A' && b <= 'Z' ? (byte) (b + ('a' - 'A')) : b;
    }

    /** The name of the names' line at {@code start} in lower case against {@code key}, as compareTo does. */
    private int compareLower(int start, int tab, byte[] key) {
        int length = Math.min(tab - start, key.length);
        for (int i = 0; i < length; i++) {
            int difference = (lower(bytes[start + i]) & 0xFF) - (key[i] & 0xFF);
            if (difference != 0) {
                return difference;
            }
        }
        return (tab - start) - key.length;
    }

    /**
     * The values whose names are {@code name} apart from case, by a binary search of the names'
     * part: their ids, the one spelled exactly so first. Null where the names' part is not the
     * generator's.
     */
    private int[] searchName(String name) {
        String lowerName = name.toLowerCase(Locale.ROOT);
        byte[] key = lowerName.getBytes(StandardCharsets.UTF_8);
        if (key.length != lowerName.length() || key.length == 0) {
            // Names are ASCII: nothing else matches.
            return new int[0];
        }
        int low = entriesEnd;
        int high = namesEnd;
        int found = -1;
        while (low < high) {
            int start = lineStart(low + (high - low) / 2, low);
            int end = lineEnd(start, high);
            int tab = indexOf((byte) '\t', start, end);
            if (tab < 0) {
                return null;
            }
            int order = compareLower(start, tab, key);
            if (order == 0) {
                found = start;
                break;
            }
            if (order < 0) {
                low = end + 1;
            } else {
                high = start;
            }
        }
        if (found < 0) {
            return new int[0];
        }
        // The lines of the same name apart from case lie side by side.
        int first = found;
        while (first > entriesEnd) {
            int previous = lineStart(first - 1, entriesEnd);
            int tab = indexOf((byte) '\t', previous, first - 1);
            if (tab < 0 || compareLower(previous, tab, key) != 0) {
                break;
            }
            first = previous;
        }
        byte[] exact = name.getBytes(StandardCharsets.UTF_8);
        List<Integer> ids = new ArrayList<>();
        for (int start = first; start < namesEnd; ) {
            int end = lineEnd(start, namesEnd);
            int tab = indexOf((byte) '\t', start, end);
            if (tab < 0 || compareLower(start, tab, key) != 0) {
                break;
            }
            int id;
            try {
                id = Integer.parseInt(new String(bytes, tab + 1, end - tab - 1, StandardCharsets.UTF_8));
            } catch (NumberFormatException e) {
                return null;
            }
            if (Arrays.equals(bytes, start, tab, exact, 0, exact.length)) {
                ids.add(0, id);
            } else {
                ids.add(id);
            }
            start = end + 1;
        }
        int[] result = new int[ids.size()];
        for (int i = 0; i < result.length; i++) {
            result[i] = ids.get(i);
        }
        return result;
    }

    /** The entry where it is spelled exactly {@code name}, else null. */
    private static Entry exactly(Entry entry, String name) {
        return entry != null && entry.name.equals(name) ? entry : null;
    }

    public int size() {
        return maps().byId.size();
    }

    /** The value of that exact name, or null. */
    public Entry byName(String name) {
        Maps current = maps;
        if (current != null) {
            return current.byName.get(name);
        }
        int[] ids = namesEnd < 0 ? null : searchName(name);
        if (ids == null) {
            return maps().byName.get(name);
        }
        return ids.length == 0 ? null : exactly(searchId(ids[0]), name);
    }

    /** The value of that name in any case (when the name is unique apart from case), or null. */
    public Entry byNameIgnoringCase(String name) {
        Maps current = maps;
        int[] ids = current != null || namesEnd < 0 ? null : searchName(name);
        if (ids == null) {
            current = maps();
            Entry exact = current.byName.get(name);
            return exact != null ? exact : current.byLowerName.get(name.toLowerCase(Locale.ROOT));
        }
        if (ids.length == 0) {
            return null;
        }
        Entry first = searchId(ids[0]);
        if (first != null && first.name.equals(name)) {
            return first;
        }
        // A name that two values share apart from case is found by its exact spelling only.
        return ids.length == 1 ? first : null;
    }

    /**
     * The values whose names match, in id order: a pattern with * or ? is a glob of the whole
     * name, any other text a part of it; case does not matter. Null or empty: every value.
     */
    public List<Entry> find(String pattern) {
        Map<Integer, Entry> byId = maps().byId;
        if (pattern == null || pattern.isBlank()) {
            return new ArrayList<>(byId.values());
        }
        String lower = pattern.strip().toLowerCase(Locale.ROOT);
        Pattern glob = null;
        if (lower.contains("*") || lower.contains("?")) {
            StringBuilder regex = new StringBuilder();
            for (char c : lower.toCharArray()) {
                regex.append(c == '*' ? ".*" : c == '?' ? "." : Pattern.quote(String.valueOf(c)));
            }
            glob = Pattern.compile(regex.toString());
        }
        List<Entry> found = new ArrayList<>();
        for (Entry entry : byId.values()) {
            String name = entry.name.toLowerCase(Locale.ROOT);
            if (glob != null ? glob.matcher(name).matches() : name.contains(lower)) {
                found.add(entry);
            }
        }
        return found;
    }

    /** Up to five names close to a name that does not exist (NearNames); never the name as given. */
    public List<String> suggest(String name) {
        List<String> all = new ArrayList<>();
        for (Entry entry : maps().byId.values()) {
            all.add(entry.name);
        }
        return NearNames.near(name.strip(), all, 5, false);
    }

    /** The value of that id, or null. */
    public Entry byId(int id) {
        Maps current = maps;
        if (current != null) {
            return current.byId.get(id);
        }
        return namesEnd < 0 ? maps().byId.get(id) : searchId(id);
    }

    /**
     * A value as a person names it: its name or its id, optionally followed by ":WORD", the 4-byte
     * word of a raw or byte-block value. Throws IllegalArgumentException for a value the listing
     * does not hold or a word outside the block.
     */
    public Request parse(String text) {
        return parse(text, ValueCommand.Words.COMMAND_LINE);
    }

    /** {@link #parse(String)}, its hints in the words the user gives the commands in. */
    Request parse(String text, ValueCommand.Words words) {
        // The blanks around a name are no part of it ("Language ", "X = 15" taken apart at its "=").
        String whole = text.strip();
        String reference = whole;
        int word = -1;
        int colon = whole.indexOf(':');
        if (colon >= 0) {
            word = parseNumber(whole.substring(colon + 1).strip(), "a word", whole);
            reference = whole.substring(0, colon).strip();
        }
        if (reference.isEmpty()) {
            throw new IllegalArgumentException("no value's name or id given (" + words.list()
                    + " PATTERN lists the names)");
        }
        boolean isId = reference.chars().allMatch(Character::isDigit);
        Entry entry = isId ? byId(parseNumber(reference, "an id", whole)) : byNameIgnoringCase(reference);
        if (entry == null) {
            List<String> close = isId ? List.of() : suggest(reference);
            // A letter beyond ASCII may look like the name suggested: said by its number (a byte that
            // is not UTF-8 is shown escaped already).
            String beyond = reference.codePoints().filter(c -> c >= 0x80 && c != 0xFFFD).distinct().limit(3)
                    .mapToObj(c -> String.format("U+%04X", c)).collect(Collectors.joining(", "));
            throw new IllegalArgumentException("no value " + (isId ? "with the id " : "named ") + reference
                    + (beyond.isEmpty() ? "" : " (value names are ASCII; it holds " + beyond + ")")
                    + (close.isEmpty() ? " (" + words.list() + " PATTERN lists the names)"
                            : "; did you mean " + String.join(", ", close) + "?"));
        }
        if (word >= 0) {
            if (entry.blockLength() == 0) {
                throw new IllegalArgumentException(entry.name + " is a single value, not a byte block that is written a"
                        + " word at a time; name it without \":" + word + "\"");
            }
            if (word * 4 >= entry.blockLength() || word > 0xFF) {
                throw new IllegalArgumentException(entry.name + " has " + (entry.blockLength() + 3) / 4 + " words");
            }
        }
        return new Request(entry, word);
    }

    /** A value to read: {@link #parse}, and no group, which holds nothing to read. */
    public Request parseReadable(String text) {
        return parseReadable(text, ValueCommand.Words.COMMAND_LINE);
    }

    /** {@link #parseReadable(String)}, its hints in the words the user gives the commands in. */
    Request parseReadable(String text, ValueCommand.Words words) {
        Request request = parse(text, words);
        if (request.entry.isGroup()) {
            throw new IllegalArgumentException(request.entry.name + " is a group of values and holds none itself; "
                    + words.list() + " " + request.entry.name + " lists them");
        }
        return request;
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
        throw new IllegalArgumentException("not " + what + " in " + whole);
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
