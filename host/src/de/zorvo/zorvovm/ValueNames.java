package de.zorvo.zorvovm;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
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
     * The listing as it stands: a command that names a few values by their exact names or ids
     * finds each with one search of the text, without taking the whole listing apart (which
     * costs a short command most of its time). The maps are made on the first need.
     */
    private final String listing;

    /** The listing taken apart. */
    private static final class Maps {
        final Map<String, Entry> byName = new HashMap<>();
        /** Names in lower case; a name that two values share apart from case is not here. */
        final Map<String, Entry> byLowerName = new HashMap<>();
        final Map<Integer, Entry> byId = new TreeMap<>();
    }

    private volatile Maps maps;

    private ValueNames(String listing) {
        this.listing = listing;
    }

    /** The listing of this jar. */
    public static ValueNames load() {
        String file = System.getProperty(FILE_PROPERTY);
        if (file != null) {
            try {
                return new ValueNames(new String(Files.readAllBytes(Path.of(file)), StandardCharsets.UTF_8));
            } catch (IOException | RuntimeException e) {
                // The jar's own listing, as without the file.
            }
        }
        InputStream stream = ValueNames.class.getResourceAsStream(RESOURCE);
        if (stream == null) {
            throw new IllegalStateException("the jar lacks " + RESOURCE);
        }
        try (stream) {
            return new ValueNames(new String(stream.readAllBytes(), StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The end of the line that starts at {@code start}, before its line break. */
    private int lineEnd(int start) {
        int end = listing.indexOf('\n', start);
        return end < 0 ? listing.length() : end;
    }

    /** The entry of the line from {@code start} to {@code end}, or null for a comment or a short line. */
    private Entry entryOf(int start, int end) {
        if (end > start && listing.charAt(end - 1) == '\r') {
            end--;
        }
        int first = listing.indexOf('\t', start);
        int second = first < 0 || first >= end ? -1 : listing.indexOf('\t', first + 1);
        if (listing.startsWith("#", start) || second < 0 || second >= end) {
            return null;
        }
        int third = listing.indexOf('\t', second + 1);
        if (third < 0 || third > end) {
            third = end;
        }
        return new Entry(Integer.parseInt(listing, start, first, 10), listing.substring(first + 1, second),
                listing.substring(second + 1, third));
    }

    private Maps maps() {
        Maps current = maps;
        if (current != null) {
            return current;
        }
        current = new Maps();
        for (int start = 0; start < listing.length(); ) {
            int end = lineEnd(start);
            Entry entry = entryOf(start, end);
            if (entry != null) {
                current.byName.put(entry.name, entry);
                current.byId.put(entry.id, entry);
                String lower = entry.name.toLowerCase(Locale.ROOT);
                if (current.byLowerName.putIfAbsent(lower, entry) != null) {
                    current.byLowerName.put(lower, null);
                }
            }
            start = end + 1;
        }
        maps = current;
        return current;
    }

    /** The entry whose name (or id, with {@code isId}) is {@code field}, by a search of the listing. */
    private Entry search(String field, boolean isId) {
        if (field.isEmpty() || field.indexOf('\t') >= 0 || field.indexOf('\n') >= 0) {
            return null;
        }
        String needle = (isId ? "\n" : "\t") + field + "\t";
        for (int at = listing.indexOf(needle); at >= 0; at = listing.indexOf(needle, at + 1)) {
            int start = isId ? at + 1 : listing.lastIndexOf('\n', at) + 1;
            Entry entry = entryOf(start, lineEnd(start));
            if (entry != null && (isId ? String.valueOf(entry.id).equals(field) : entry.name.equals(field))) {
                return entry;
            }
        }
        return null;
    }

    public int size() {
        return maps().byId.size();
    }

    /** The value of that exact name, or null. */
    public Entry byName(String name) {
        Maps current = maps;
        return current != null ? current.byName.get(name) : search(name, false);
    }

    /** The value of that name in any case (when the name is unique apart from case), or null. */
    public Entry byNameIgnoringCase(String name) {
        Entry exact = byName(name);
        return exact != null ? exact : maps().byLowerName.get(name.toLowerCase(Locale.ROOT));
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

    /** Up to five names close to a name that does not exist: the names that contain it, else the
     * names fewest edits away; never the name as given. */
    public List<String> suggest(String name) {
        Map<Integer, Entry> byId = maps().byId;
        String typed = name.strip();
        String lower = typed.toLowerCase(Locale.ROOT);
        List<String> containing = byId.values().stream().map(e -> e.name).filter(n -> !n.equals(typed))
                .filter(n -> n.toLowerCase(Locale.ROOT).contains(lower))
                .sorted(Comparator.comparingInt(String::length)).limit(5).collect(Collectors.toList());
        if (!containing.isEmpty() && lower.length() >= 3) {
            return containing;
        }
        return byId.values().stream().map(e -> e.name).filter(n -> !n.equals(typed))
                .map(n -> Map.entry(n, distance(lower, n.toLowerCase(Locale.ROOT))))
                .filter(e -> e.getValue() <= Math.max(2, lower.length() / 3))
                .sorted(Map.Entry.<String, Integer>comparingByValue().thenComparing(Map.Entry.comparingByKey()))
                .limit(5).map(Map.Entry::getKey).collect(Collectors.toList());
    }

    /** Edits (insert, delete, replace) from one text to the other. */
    private static int distance(String a, String b) {
        if (Math.abs(a.length() - b.length()) > Math.max(2, a.length() / 3)) {
            return Integer.MAX_VALUE;
        }
        int[] row = new int[b.length() + 1];
        for (int j = 0; j <= b.length(); j++) {
            row[j] = j;
        }
        for (int i = 1; i <= a.length(); i++) {
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= b.length(); j++) {
                int above = row[j];
                row[j] = Math.min(Math.min(row[j] + 1, row[j - 1] + 1),
                        diagonal + (a.charAt(i - 1) == b.charAt(j - 1) ? 0 : 1));
                diagonal = above;
            }
        }
        return row[b.length()];
    }

    /** The value of that id, or null. */
    public Entry byId(int id) {
        Maps current = maps;
        return current != null ? current.byId.get(id) : search(String.valueOf(id), true);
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
