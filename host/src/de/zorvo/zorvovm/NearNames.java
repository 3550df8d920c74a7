package de.zorvo.zorvovm;

import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * The names a refusal suggests for one that does not exist ("did you mean ...?"): one measure of
 * nearness for the value names and the options alike.
 */
final class NearNames {
    private NearNames() {}

    /**
     * Up to {@code most} of {@code names} close to {@code typed}, in any case: those that contain it
     * (from three letters on), shortest first; else those fewest edits away (at most a third of its
     * letters, two at least), nearest first, or with {@code nearestOnly} only the nearest of them.
     * Never the name as given.
     */
    static List<String> near(String typed, Collection<String> names, int most, boolean nearestOnly) {
        String lower = typed.toLowerCase(Locale.ROOT);
        List<String> containing = new ArrayList<>();
        for (String name : names) {
            if (!name.equals(typed) && name.toLowerCase(Locale.ROOT).contains(lower)) {
                containing.add(name);
            }
        }
        if (!containing.isEmpty() && lower.length() >= 3) {
            containing.sort(Comparator.comparingInt(String::length));
            return containing.subList(0, Math.min(most, containing.size()));
        }
        int limit = Math.max(2, lower.length() / 3);
        List<Map.Entry<String, Integer>> close = new ArrayList<>();
        for (String name : names) {
            int edits = name.equals(typed) ? Integer.MAX_VALUE : distance(lower, name.toLowerCase(Locale.ROOT));
            if (edits <= limit) {
                close.add(Map.entry(name, edits));
            }
        }
        close.sort(Map.Entry.<String, Integer>comparingByValue().thenComparing(Map.Entry.comparingByKey()));
        List<String> found = new ArrayList<>();
        for (Map.Entry<String, Integer> entry : close) {
            if (found.size() == most || nearestOnly && entry.getValue() > close.get(0).getValue()) {
                break;
            }
            found.add(entry.getKey());
        }
        return found;
    }

    /**
     * What a refusal of a word that is none of {@code words} ends with: "; did you mean X?" with the
     * nearest of them ({@link #near}), each after {@code before} ("card "); "" where none is near.
     */
    static String hint(String typed, Collection<String> words, String before) {
        List<String> near = near(typed, words, 3, true);
        if (near.isEmpty()) {
            return "";
        }
        List<String> named = new ArrayList<>();
        for (String word : near) {
            named.add(before + word);
        }
        return "; did you mean " + String.join(", ", named) + "?";
    }

    /** Edits (insert, delete, replace) from one text to the other. */
    static int distance(String a, String b) {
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
}
