#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the UTF-8 benchmark corpora utf8_*.txt beside this script: sentences drawn with a fixed
# seed from the word lists below (written for this benchmark), so the output is the same on every
# run. About 400 kB each; the word lists, not any outside text, are the source.
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 400 * 1000

ACCENTS = """le la les un une des et à été café crème élève très déjà où là naïve
français garçon façon hôtel forêt île château fenêtre être même général
über schön Mädchen Straße grün Käse Größe Tür Bär fröhlich müde Brücke
año niño mañana señor corazón canción información también está allí
não coração ação irmã pão avô avó órfão português
the and of in a rue maison jardin fleur soleil lune voix ville pays
Zürich Genève São Paulo México Málaga Göteborg Økonomi Ærø Ålesund
résumé déjà-vu fiancée naïveté piñata jalapeño""".split()

CYRILLIC = """и в не на я быть он с что а по это она этот к но они мы как из у
который то за свой весь год от так о для ты же все тот мочь вы человек
такой его сказать только или ещё бы себя один как уже до время если сам
когда другой вот говорить наш мой знать стать при чтобы дело жизнь кто
первый очень два день её новый рука даже во со раз где там под можно ну
Москва Россия Пётр Анна Наташа жук жуки жучок ёлка щука объём подъезд""".split()

CJK = list("的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会"
           "自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手"
           "十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法"
           "此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便"
           "位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先"
           "山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白"
           "ひらがなカタカナ日本語東京漢字") + ["，", "。", "、", "「", "」"]

EMOJI = ["😀", "🎉", "👍", "🚀", "❤️", "✨", "🙂", "🌍"]


def sentences(rng, words, joiner, end):
    out = []
    size = 0
    while size < SIZE:
        n = rng.randint(4, 14)
        s = joiner.join(rng.choice(words) for _ in range(n))
        s = s[0].upper() + s[1:] + end
        out.append(s)
        size += len(s.encode("utf-8")) + 1
        if rng.random() < 0.2:
            out.append("\n")
    return " ".join(out).replace(" \n ", "\n") + "\n"


def main():
    rng = random.Random(21)
    corpora = {
        "accents": sentences(rng, ACCENTS, " ", "."),
        "cyrillic": sentences(rng, CYRILLIC, " ", "."),
        "cjk": sentences(rng, CJK, "", "。"),
        "mixed": sentences(rng, ACCENTS + CYRILLIC + CJK[:60] + EMOJI + ["HTTP", "2024", "v1.2", "id=42"], " ", "."),
    }
    for name, text in corpora.items():
        with open(os.path.join(HERE, "utf8_%s.txt" % name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
