// cellars-pack: content source trees -> package data folder; two packages -> a patch.
#include <iostream>

#include "PackComponents.h"
#include "PackOptions.h"
#include "Packer.h"
#include "PatchBuilder.h"

// With "patch" as the first word the rest goes to PatchBuilder; otherwise the whole command line
// is read as PackOptions and handed to a Packer. Both ways end in status 2 for a bad command line,
// 1 for a failed build and 0 for success or help.
int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "patch")
        return PatchBuilder::RunCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    PackOptions options;
    try {
        options = PackOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "cellars-pack: " << e.what() << "\n" << PackOptions::Usage() << PatchOptions::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << PackOptions::Usage() << PatchOptions::Usage();
        return 0;
    }
    engine::ComponentRegistry registry;
    // The component types are registered before the packer is given the registry and starts to
    // build.
    PackComponents::Register(registry);
    Packer packer(options.sources, options.output, registry);
    packer.SetCheckOnly(options.checkOnly);
    packer.SetForce(options.force);
    if (!options.quiet) packer.SetProgress([](const std::string& line) { std::cout << line << "\n"; });
    auto result = packer.Build();
    // Warnings and errors go to std::cerr even with --quiet, which silences only the progress and
    // summary lines.
    for (auto& w : result.warnings) std::cerr << "warning: " << w << "\n";
    for (auto& e : result.errors) std::cerr << "error: " << e << "\n";
    if (!result.ok) return 1;
    if (!options.quiet) {
        if (options.checkOnly) std::cout << "checked: no faults\n";
        else std::cout << "packed " << result.rawFiles << " files and " << result.bundles << " bundles into "
                       << options.output.string() << "\n";
    }
    return 0;
}
