package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.function.Supplier;

/**
 * Paths on the memory card ({@link File}) resolved to the entries of the card's folder: names
 * found without regard to case, nothing that leads off the card, and each folder's names kept
 * while the folder does not change. The card calls it under its own lock.
 */
final class CardPaths {
    /** How the card fails an operation whose path it cannot resolve. */
    interface Faults {
        /** No path was given. */
        RuntimeException noPath(String text);

        /** The path names nothing the card can hold: a bad name, a link, a name of several entries. */
        RuntimeException invalidName(String text);

        /** The card's folder or an entry on the way cannot be read. */
        RuntimeException unreadable(String text);
    }

    private static final String BAD_CHARACTERS = "\"*:<>?|";

    /** A directory's names (sorted) as listed, and what told then whether it changed since. */
    private static final class Listing {
        final Object key;
        /**
         * The folder's change time: any change of its entries sets it, and unlike the modification
         * time it cannot be put back (a copy that keeps times, cp -a, rsync -a or tar, puts a
         * folder's modification time back after it added a file).
         */
        final FileTime changed;
        /**
         * Whether a change would show in the change time: a listing made while the folder's time
         * was recent may have missed a change made within the file system's time grain.
         */
        final boolean settled;
        final List<String> names;
        /** The names by their folded case: a look-up costs the same however many there are. */
        final Map<String, List<String>> byCase = new HashMap<>();

        Listing(Object key, FileTime changed, boolean settled, List<String> names) {
            this.key = key;
            this.changed = changed;
            this.settled = settled;
            this.names = names;
            for (String name : names) {
                byCase.computeIfAbsent(folded(name), folded -> new ArrayList<>(1)).add(name);
            }
        }

        /** The names of an entry named without regard to case, in alphabetical order; empty for none. */
        List<String> named(String name) {
            return byCase.getOrDefault(folded(name), List.of());
        }

        /** A name in one case, as equalsIgnoreCase compares names. */
        private static String folded(String name) {
            StringBuilder out = new StringBuilder(name.length());
            for (int i = 0; i < name.length(); i++) {
                out.append(Character.toLowerCase(Character.toUpperCase(name.charAt(i))));
            }
            return out.toString();
        }
    }

    /** How old a folder's change time must be before a listing of it is trusted again. */
    private static final long SETTLED_MILLIS = 2000;
    /** What one look at an entry reads: its kind, and for a folder whether its listing still holds. */
    private static final String ENTRY_ATTRIBUTES = "unix:mode,ctime,fileKey";

    /** A path on the card: where it is and what is there. */
    static final class Resolved {
        Path path;
        /** As named on the card ("TK4/TK400001.SET"), for the messages. */
        String name = "";
        boolean parentExists = true;
        boolean exists = true;
        EntryKind.Type kind = EntryKind.Type.FOLDER;
        /** The entry's attributes (ENTRY_ATTRIBUTES) when it exists. */
        Map<String, Object> attributes;
        /** The folders passed below the card's root, with their identities, as they were looked at. */
        final List<Path> folders = new ArrayList<>();
        final List<Object> folderKeys = new ArrayList<>();
        /** Why the parent is not there: what is in the way (or missing), in words. */
        String missing;

        boolean directory() {
            return exists && kind == EntryKind.Type.FOLDER;
        }
    }

    /** The card's folder. */
    private final Supplier<Path> root;
    private final Faults faults;
    /**
     * The names of the card's directories as last listed, by path. The controller looks at its
     * folders every second (the settings files, the log's folders, the free space): a folder whose
     * change time and identity are what they were when it was listed is not listed again.
     */
    private final Map<Path, Listing> listings = new HashMap<>();
    /** Directories read so far (not answered from {@link #listings}). */
    private long listingsRead;

    CardPaths(Supplier<Path> root, Faults faults) {
        this.root = root;
        this.faults = faults;
    }

    /** How many times a directory of the card was read (a listing that did not change is not read again). */
    long listingsRead() {
        return listingsRead;
    }

    /**
     * Why the card's folder cannot be read ("/d/card is not a folder (it is a pipe)"), or null
     * when it can.
     */
    String folderProblem() {
        Path card = root.get();
        if (FileGate.isDirectory(card) || !FileGate.exists(card, LinkOption.NOFOLLOW_LINKS)) {
            return null;
        }
        return card + " is not a folder (it is " + PathWords.describe(card) + ")";
    }

    private static boolean validName(String name) {
        if (name.isEmpty() || name.length() > 255) {
            return false;
        }
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c < 0x20 || BAD_CHARACTERS.indexOf(c) >= 0) {
                return false;
            }
        }
        return true;
    }

    /** A path of the card as named on it ("TK4/TK400001.SET"). */
    String name(Path path) {
        Path card = root.get();
        return path.startsWith(card) && !path.equals(card) ? card.relativize(path).toString().replace('\\', '/')
                : "the card's folder";
    }

    /** What the resolved entry is, in words ("a folder", "a pipe", "a symbolic link to x"). */
    static String kindText(Resolved target) {
        String text = PathWords.describe(target.path);
        return text != null ? text : kindOf(target.attributes).words;
    }

    /** What an entry of the card is, from its attributes; a FAT card holds files and folders only. */
    private static EntryKind.Type kindOf(Map<String, Object> attributes) {
        return EntryKind.Type.of((Integer) attributes.get("mode"));
    }

    /**
     * The card's folder as a folder, with its attributes for its listing: a symbolic link to a
     * folder is followed (the user's choice, as for the data directory); one that is gone is made
     * again, as a mount makes it; anything else is a card that cannot be read.
     */
    private Map<String, Object> rootAttributes() {
        Path card = root.get();
        try {
            Map<String, Object> attributes = FileGate.readAttributes(card, ENTRY_ATTRIBUTES);
            if (kindOf(attributes) == EntryKind.Type.FOLDER) {
                return attributes;
            }
        } catch (NoSuchFileException e) {
            if (!FileGate.isSymbolicLink(card)) {
                try {
                    MadeEntries.makeFolders(card);
                    return FileGate.readAttributes(card, ENTRY_ATTRIBUTES);
                } catch (IOException again) {
                    throw faults.unreadable("the card's folder " + card + " is gone and cannot be made again: "
                            + FileReason.of(again));
                }
            }
        } catch (IOException e) {
            // Told below by what is there.
        }
        String problem = folderProblem();
        throw faults.unreadable("the card cannot be read: " + (problem != null ? problem : card + " cannot be read"));
    }

    Resolved resolve(String path) {
        if (path == null) {
            throw faults.noPath("no path");
        }
        String text = path.startsWith("0:") ? path.substring(2) : path;
        List<String> parts = new ArrayList<>();
        int begin = 0;
        for (int i = 0; i <= text.length(); i++) {
            if (i < text.length() && text.charAt(i) != '/' && text.charAt(i) != '\\') {
                continue;
            }
            String part = text.substring(begin, i);
            begin = i + 1;
            if (part.isEmpty() || part.equals(".")) {
                continue;
            }
            if (part.equals("..") || !validName(part)) {
                throw faults.invalidName("invalid path " + path);
            }
            parts.add(part);
        }
        Resolved out = new Resolved();
        out.path = root.get();
        out.attributes = rootAttributes();
        for (String part : parts) {
            if (!out.directory()) {
                // Below a missing entry or below what is no folder.
                if (out.parentExists) {
                    out.missing = out.exists ? out.name + " on the card is " + kindText(out) + ", not a folder"
                            : out.name + " is not on the card";
                }
                out.parentExists = false;
                out.exists = false;
                out.path = out.path.resolve(part);
                out.name = out.name + "/" + part;
                continue;
            }
            if (!out.path.equals(root.get())) {
                out.folders.add(out.path);
                out.folderKeys.add(out.attributes.get("fileKey"));
            }
            String shown = out.name.isEmpty() ? part : out.name + "/" + part;
            // The name as written is one look, however many entries the folder holds; only a name
            // in another case needs the folder's names.
            Map<String, Object> attributes = look(out.path.resolve(part), shown);
            String name = attributes != null ? part : find(out.path, out.attributes, part, shown);
            if (name != null && attributes == null) {
                // Gone since the folder was listed, if null.
                attributes = look(out.path.resolve(name), shown);
            }
            out.path = out.path.resolve(name != null ? name : part);
            out.name = out.name.isEmpty() ? (name != null ? name : part) : out.name + "/" + (name != null ? name : part);
            out.parentExists = true;
            out.exists = attributes != null;
            out.attributes = attributes;
            out.kind = attributes != null ? kindOf(attributes) : EntryKind.Type.FILE;
            if (out.exists && out.kind == EntryKind.Type.LINK) {
                // Nothing on the card leads off it.
                throw faults.invalidName(out.name + " on the card is " + PathWords.describe(out.path)
                        + "; a card holds files and folders only");
            }
        }
        return out;
    }

    /** What the entry at the path itself is (one look: its kind and times), or null when there is none. */
    private Map<String, Object> look(Path path, String shown) {
        try {
            return FileGate.readAttributes(path, ENTRY_ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
        } catch (NoSuchFileException e) {
            return null;
        } catch (IOException e) {
            throw faults.unreadable(shown + " cannot be read on the card: " + FileReason.of(e));
        }
    }

    /**
     * The entry of a directory a name leads to: the one of that very name, else the one that
     * differs only in case (names are found without regard to case); null for none. A name that
     * two or more entries differ from only in case is refused: it names none of them.
     */
    private String find(Path directory, Map<String, Object> attributes, String name, String shown) {
        List<String> named;
        try {
            named = listing(directory, attributes).named(name);
        } catch (IOException e) {
            throw faults.unreadable(name(directory) + " cannot be listed on the card: " + FileReason.of(e));
        }
        if (named.contains(name)) {
            return name;
        }
        if (named.size() > 1) {
            throw faults.invalidName(shown + " names " + named.size() + " entries on the card that differ only in"
                    + " case (" + String.join(", ", named) + "); name one of them as it is written");
        }
        return named.isEmpty() ? null : named.get(0);
    }

    /** The names in a folder the resolve found, sorted. */
    List<String> names(Resolved folder) throws IOException {
        return listing(folder.path, folder.attributes).names;
    }

    /**
     * The names in a directory, sorted: as last listed while the directory is the same one with
     * the same change time (its attributes, as just read), else listed anew.
     */
    private Listing listing(Path directory, Map<String, Object> attributes) throws IOException {
        Object key = attributes.get("fileKey");
        FileTime changed = (FileTime) attributes.get("ctime");
        Listing known = listings.get(directory);
        if (known != null && known.settled && known.changed.equals(changed) && Objects.equals(known.key, key)) {
            return known;
        }
        listingsRead++;
        List<String> names = new ArrayList<>();
        for (Path entry : FileGate.list(directory)) {
            names.add(entry.getFileName().toString());
        }
        Collections.sort(names);
        boolean settled = System.currentTimeMillis() - changed.toMillis() > SETTLED_MILLIS;
        Listing listing = new Listing(key, changed, settled, Collections.unmodifiableList(names));
        listings.put(directory, listing);
        return listing;
    }
}
