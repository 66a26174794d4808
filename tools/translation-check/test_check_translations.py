"""Tests of check_translations.py on small source trees made for each case."""

import io
import os
import tempfile
import textwrap
import unittest

import check_translations as ct

A = "\u2194"


class CheckTest(unittest.TestCase):
    def run_check(self, files, table_rows, header=("Keys", "ENG_USA", "DEU_D")):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))
            table = os.path.join(root, "table.lng")
            with open(table, "w", encoding="utf-8") as f:
                f.write(A.join(header) + "\n")
                for row in table_rows:
                    f.write(A.join(row) + "\n")
            out = io.StringIO()
            result = ct.check(root, table, out=out)
            return result, out.getvalue()

    QML = {"app/x/ui/qml/Screen.qml": """
        Item {
            Translator {
                id: tr
                translationClassName: "Ctx.Screen"
            }
            Label { text: tr.txt("Caption", "Hello \\"you\\"\\nthere") }
            Label { text: tr.msg('Note', 'Saved to {0}', [name]) }
            Label { text: tr.txt(someId, "computed ids are not checked") }
            Label { text: translationEngine.alt("Ctx.Other", "Image", "Picture") }
        }
        """}
    QML_ROWS = [("Ctx.Screen.Txt.Caption", "Hello \"you\"\\nthere", "Hallo"),
                ("Ctx.Screen.Msg.Note", "Saved to {0}", "Gespeichert in {0}"),
                ("Ctx.Other.Alt.Image", "Picture", "Bild")]

    def test_qml_keys_found(self):
        result, out = self.run_check(self.QML, self.QML_ROWS)
        self.assertEqual(result, 0, out)

    def test_missing_key_fails(self):
        for missing in range(len(self.QML_ROWS)):
            rows = [r for i, r in enumerate(self.QML_ROWS) if i != missing]
            result, out = self.run_check(self.QML, rows)
            self.assertEqual(result, 1)
            self.assertIn("missing from the table: " + self.QML_ROWS[missing][0], out)
            self.assertIn("app/x/ui/qml/Screen.qml:", out)

    def test_english_text_must_match(self):
        rows = list(self.QML_ROWS)
        rows[0] = ("Ctx.Screen.Txt.Caption", "Hello you", "Hallo")
        result, out = self.run_check(self.QML, rows)
        self.assertEqual(result, 1)
        self.assertIn("English text of Ctx.Screen.Txt.Caption differs", out)

    def test_translator_proxy(self):
        files = {"app/a.qml": """
            TranslatorProxy { proxyClassName: "Ctx.Proxy"; id: p }
            Text { text: p.tip("Hint", "A hint") }
            """}
        self.assertEqual(self.run_check(files, [])[0], 1)
        self.assertEqual(self.run_check(files, [("Ctx.Proxy.Tip.Hint", "A hint", "Ein Hinweis")])[0], 0)

    CPP = {"app/core/messages.cpp": """
        // translation-table: Msg Ctx.Helper
        const Entry table[] = {
            {1, "MsgFirst", "First line.\\n"
                            "Second line."},
            {Value::Two, QStringLiteral("MsgSecond"), QStringLiteral("Second")},
        };
        QString a() { return translator->txt(QStringLiteral("Ctx.Direct"), QStringLiteral("Title"), QStringLiteral("A title")); }
        QString b() { return translatedErrorMessage(QStringLiteral("ErrorCode"), QStringLiteral("\\n\\nError Code: 0x")); }
        QString c() { return translatedTermText(QStringLiteral("Term"), QStringLiteral("Term text")); }
        // txt("Ctx.Comment", "NotALookup", "in a comment")
        """}
    CPP_ROWS = [("Ctx.Helper.Msg.MsgFirst", "First line.\\nSecond line.", "Erste Zeile.\\nZweite Zeile."),
                ("Ctx.Helper.Msg.MsgSecond", "Second", "Zweite"),
                ("Ctx.Direct.Txt.Title", "A title", "Ein Titel"),
                ("Halvorstead.Peerscope.App.TranslationHelper.Msg.ErrorCode", "\\n\\nError Code: 0x",
                 "\\n\\nFehlercode: 0x"),
                ("Halvorstead.Peerscope.App.TranslationHelper.Txt.Term", "Term text", "Begriff")]

    def test_cpp_keys_found(self):
        result, out = self.run_check(self.CPP, self.CPP_ROWS)
        self.assertEqual(result, 0, out)
        for missing in range(len(self.CPP_ROWS)):
            rows = [r for i, r in enumerate(self.CPP_ROWS) if i != missing]
            result, out = self.run_check(self.CPP, rows)
            self.assertEqual(result, 1, self.CPP_ROWS[missing][0])
            self.assertIn(self.CPP_ROWS[missing][0], out)

    def test_key_with_several_defaults_accepts_either(self):
        files = {"app/a.cpp": """
            // translation-table: Msg Ctx
            const Entry one[] = { {2, "MsgShared", "camera"} };
            // translation-table: Msg Ctx
            const Entry two[] = { {6, "MsgShared", "camera system"} };
            """}
        self.assertEqual(self.run_check(files, [("Ctx.Msg.MsgShared", "camera", "Kamera")])[0], 0)
        self.assertEqual(self.run_check(files, [("Ctx.Msg.MsgShared", "other", "andere")])[0], 1)

    def test_table_format_problems(self):
        self.assertEqual(self.run_check({}, [], header=("keys", "ENG_USA"))[0], 1)
        self.assertEqual(self.run_check({}, [], header=("Keys", "DEU_D"))[0], 1)
        result, out = self.run_check({}, [("K", "a", "b"), ("K", "c", "d")])
        self.assertEqual(result, 1)
        self.assertIn("twice", out)
        result, out = self.run_check({}, [("K", "only english")])
        self.assertEqual(result, 1)
        self.assertIn("1 texts for 2 languages", out)

    def test_every_language_complete(self):
        files = {"app/a.qml": """
            Translator { id: tr; translationClassName: "Ctx" }
            Text { text: tr.msg("Saved", "Saved {0} of {1}.") }
            """}
        cases = [
            ("complete", "{0} von {1} gespeichert.", None),
            ("empty", "", "no DEU_D text"),
            ("blank", "  ", "no DEU_D text"),
            ("placeholder lost", "{0} gespeichert.", "placeholders"),
            ("placeholder renumbered", "{0} von {2} gespeichert.", "placeholders"),
            ("break added in front", "\\n{0} von {1} gespeichert.", "line breaks"),
        ]
        for name, german, problem in cases:
            with self.subTest(name):
                result, out = self.run_check(files, [("Ctx.Msg.Saved", "Saved {0} of {1}.", german)])
                if problem is None:
                    self.assertEqual(result, 0, out)
                else:
                    self.assertEqual(result, 1, out)
                    self.assertIn(problem, out)

    def test_error_code_suffix_kept(self):
        key = "Halvorstead.Peerscope.App.TranslationHelper.Msg.ErrorCode"
        self.assertEqual(self.run_check({}, [(key, "\\n\\nError Code: 0x", "\\n\\nFehlercode: 0x")])[0], 0)
        result, out = self.run_check({}, [(key, "\\n\\nError Code: 0x", "\\n\\nFehlercode: 0x (hex)")])
        self.assertEqual(result, 1)
        self.assertIn("must end with", out)
        result, out = self.run_check({}, [(key, "\\n\\nError Code: 0x", "Fehlercode: 0x")])
        self.assertEqual(result, 1)
        self.assertIn("line breaks", out)

    def check_rows(self, rows, header=("Keys", "ENG_USA", "DEU_D")):
        result, out = self.run_check({}, rows, header=header)
        return out

    def test_counts_need_their_one_form(self):
        many = ("Ctx.Txt.FileCount", "{0} files on the card", "{0} Dateien auf der Karte")
        one = ("Ctx.Txt.FileCountOne", "{0} file on the card", "{0} Datei auf der Karte")
        cases = [
            ("label form", [("Ctx.Txt.FileCount", "Files on the card: {0}", "Dateien auf der Karte: {0}")], None),
            ("a pair", [many, one], None),
            ("the plural key and its singular", [
                ("Ctx.Msg.ApplyToPhotos", "Apply to the {1} selected photos?", "Auf die {1} Fotos anwenden?"),
                ("Ctx.Msg.ApplyToPhoto", "Apply to the selected photo?", "Auf das Foto anwenden?")], None),
            ("a range named in the key", [("Ctx.Txt.MoreThanOneMinute", "{0} minutes", "{0} Minuten")], None),
            ("not a count", [("Ctx.Msg.Exists", "The file {0} exists already.", "Die Datei {0} gibt es schon.")], None),
            ("many alone", [many], "reads wrongly for one"),
            ("partitive alone", [("Ctx.Msg.Overwrite", "{0} of the selected files are on the tablet.",
                                  "{0} der Dateien sind auf dem Tablet.")], "reads wrongly for one"),
            ("an adjective between", [("Ctx.Txt.Sel", "{0} selected photos", "{0} ausgewählte Fotos")],
             "reads wrongly for one"),
            ("one alone", [one], "has no many-form Ctx.Txt.FileCount"),
            ("one with a plural", [many, ("Ctx.Txt.FileCountOne", "{0} files on the card", "{0} Datei")],
             "the one-form puts a number before a plural"),
            ("one without its German", [many, ("Ctx.Txt.FileCountOne", "{0} file on the card", "")], "no DEU_D text"),
        ]
        for name, rows, problem in cases:
            with self.subTest(name):
                out = self.check_rows(rows)
                if problem is None:
                    self.assertEqual(out, "")
                else:
                    self.assertIn(problem, out)

    def test_button_named_as_subject_is_flagged(self):
        cases = [
            ("after the question", "Continue the download?\\n\\nNo removes the incomplete project.", True),
            ("same line", "Continue the download? No removes the project.", True),
            ("with a verb", "Cancel stops the download at once.", True),
            ("OK with a verb", "The photo was saved. OK closes the editor.", True),
            ("quoted", "Continue the download?\\n\\nChoose \"No\" to remove the incomplete project.", False),
            ("the name quoted as the subject", "Continue?\\n\\n\"No\" removes the project.", False),
            ("a determiner before the question", "No project is open.\\nContinue with the last project?", False),
            ("a determiner alone", "No items available.", False),
            ("the button's caption", "Cancel", False),
            ("an imperative", "Cancel the current upload?", False),
        ]
        for name, english, flagged in cases:
            with self.subTest(name):
                out = self.check_rows([("Ctx.Msg.Q", english, "x")])
                self.assertEqual("names a button" in out, flagged, out)

    def test_side_by_side_buttons_differ(self):
        editor = "Halvorstead.Peerscope.App.PhotoEditorScreen.Txt."
        header = ("Keys", "ENG_USA", "FRA_F")

        def rows(undo, redo, cancel, save="Enregistrer"):
            return [(editor + "Undo", "Undo", undo), (editor + "Redo", "Redo", redo),
                    (editor + "Cancel", "Cancel", cancel), (editor + "Save", "Save", save)]
        cases = [
            ("distinct", rows("Défaire", "Refaire", "Annuler"), None),
            ("Undo equals Cancel", rows("Annuler", "Rétablir", "Annuler"), "the same FRA_F text 'Annuler'"),
            ("Save equals Redo", rows("Défaire", "Refaire", "Annuler", "Refaire"), "the same FRA_F text"),
            ("Undo looks like Cancel", rows("Отменить", "Повторить", "Отмена"), "look alike"),
            ("Redo looks like Cancel", rows("Visszavonás", "Mégis", "Mégse"), "look alike"),
            ("Templates equals Cancel", rows("Annuler", "Rétablir", "Modèles") +
             [(editor + "Templates", "Templates", "Modèles")], "the same FRA_F text 'Modèles'"),
        ]
        for name, table, problem in cases:
            with self.subTest(name):
                out = self.check_rows(table, header=header)
                if problem is None:
                    self.assertEqual(out, "")
                else:
                    self.assertIn(problem, out)

    def test_each_column_quotes_with_its_own_marks(self):
        header = ("Keys", "ENG_USA", "DEU_D", "SLV_SLO", "ITA_I")
        english = "The project \"{0}\" is open."
        ok = ("Das Projekt \u201e{0}\u201c ist offen.", "Projekt \u00bb{0}\u00ab je odprt.",
              "Il progetto \"{0}\" \u00e8 aperto.")
        cases = [
            ("own marks", ok, None),
            ("straight quotes in German", ("Das Projekt \"{0}\" ist offen.",) + ok[1:],
             "the DEU_D text quotes with '\"'"),
            ("English closing mark in German", ("Das Projekt \u201e{0}\u201d ist offen.",) + ok[1:],
             "the DEU_D text quotes with '\u201d'"),
            ("Slovenian marks turned round", (ok[0], "Projekt \u00ab{0}\u00bb je odprt.", ok[2]),
             "SLV_SLO text does not open and close"),
            ("German mark left open", ("Das Projekt \u201e{0} ist offen.",) + ok[1:],
             "DEU_D text does not open and close"),
            ("a second style in a straight-quote column", ok[:2] + ("Il progetto \u00ab{0}\u00bb \u00e8 aperto.",),
             "the ITA_I text quotes with '\u00ab'"),
        ]
        for name, texts, problem in cases:
            with self.subTest(name):
                out = self.check_rows([("Ctx.Txt.Open", english) + texts], header=header)
                if problem is None:
                    self.assertEqual(out, "")
                else:
                    self.assertIn(problem, out)

    def test_markup_may_use_straight_quotes(self):
        english = "Use <font color='#D3DF3E'><b>Quelto Web</b></font> and <a href=\"x\">this</a>"
        german = "Nutzen Sie <font color=\"#D3DF3E\"><b>Quelto Web</b></font> und <a href=\"x\">dies</a>"
        self.assertEqual(self.check_rows([("Ctx.Txt.Markup", english, german)]), "")

    def test_french_non_breaking_spaces(self):
        header = ("Keys", "ENG_USA", "FRA_F")
        nb = "\u00a0"
        cases = [
            ("all in place", "Supprimer le mod\u00e8le \u00ab" + nb + "{0}" + nb + "\u00bb" + nb + "?", None),
            ("plain space before ?", "Continuer le t\u00e9l\u00e9chargement ?", "before '?'"),
            ("no space before :", "Fichiers sur la carte: {0}", "before ':'"),
            ("plain space before !", "Termin\u00e9 !", "before '!'"),
            ("plain space before ;", "Un" + nb + "; deux ; trois", "before ';'"),
            ("plain space after \u00ab", "Le projet \u00ab {0}" + nb + "\u00bb", "after '\u00ab'"),
            ("plain space before \u00bb", "Le projet \u00ab" + nb + "{0} \u00bb", "before '\u00bb'"),
            ("times, addresses and markup", "\u00c0 12:30, {0}:{1}, https://web.example <font color='#D3DF3E'>x</font>", None),
            ("doubled sign", "Vraiment" + nb + "?!", None),
        ]
        for name, french, problem in cases:
            with self.subTest(name):
                out = self.check_rows([("Ctx.Txt.Fr", "x {0} {1}" if "{1}" in french else
                                        ("x {0}" if "{0}" in french else "x"), french)], header=header)
                if problem is None:
                    self.assertEqual(out, "")
                else:
                    self.assertIn("FRA_F text needs a non-breaking space (U+00A0) " + problem, out)

    def test_no_space_before_a_closing_ellipsis(self):
        header = ("Keys", "ENG_USA", "POL_PL")
        cases = [
            ("attached", "Waiting for video...", "Oczekiwanie na wideo\u2026", None),
            ("space before the ellipsis", "Waiting for video...", "Oczekiwanie na wideo \u2026", "POL_PL"),
            ("non-breaking space", "Waiting for video...", "Oczekiwanie na wideo\u00a0\u2026", "POL_PL"),
            ("three dots in English", "Waiting for video ...", "Oczekiwanie na wideo\u2026", "ENG_USA"),
            ("before a closing quote", "Open \"Import...\"", "Otw\u00f3rz \u201eImport \u2026\u201d", "POL_PL"),
            ("left-out words between two", "a ... b", "a \u2026 b", None),
        ]
        for name, english, polish, problem in cases:
            with self.subTest(name):
                out = self.check_rows([("Ctx.Txt.Wait", english, polish)], header=header)
                if problem is None:
                    self.assertEqual(out, "")
                else:
                    self.assertIn("the %s text sets a space before the ellipsis" % problem, out)

    def test_repository_table_is_consistent(self):
        here = os.path.dirname(os.path.abspath(__file__))
        root = os.path.normpath(os.path.join(here, "..", ".."))
        out = io.StringIO()
        problems = []
        locales, rows = ct.read_table(os.path.join(root, "app", "translation", "translation.lng"), problems)
        self.assertEqual(problems, [])
        self.assertEqual(locales[0], "ENG_USA")
        self.assertEqual(len(set(locales)), len(locales))
        self.assertTrue(rows)


if __name__ == "__main__":
    unittest.main()
